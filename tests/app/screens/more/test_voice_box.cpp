/*
 * Checks the voice box: the rules that sort, count and label letters, the per-branch form address
 * with its QR code and printed sheet, and the two screens built on them. The rule tests feed small
 * JSON lists straight to the free functions. The screen tests enter demo mode first, then wait for
 * the screen to finish loading its seeded rows. Demo mode, the form address in the environment and
 * the print handler are process-wide, so they are put back for the tests that follow.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/more/voice_box_screen.h"
#include "app/screens/operations/maintenance_scan_screen.h"
#include "app/utils/values.h"
#include "platform/documents/document_output.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/pdf_text.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::Json;
#include <QUrlQuery>

class TestVoiceBox : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // qrScreenListsTheBranches() sets this variable. Clearing it after each test keeps the
        // address from reaching the next one.
        qunsetenv("QUILLORA_PAGES_SPEAK_UP");
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void letterRules()
    {
        // Letters 1 to 3 share a device, 4 has its own and 5 has none. Between them they also
        // cover an unknown category, a missing one, a missing read flag and a sender name made
        // only of spaces.
        const app::Rows letters = app::rowsOf(Json::parse(R"([
            {"id":"1","device_id":"ab12-cd34-ef56","category":"harassment","is_read":false},
            {"id":"2","device_id":"ab12-cd34-ef56","category":"other","is_read":true,"sender_name":"  "},
            {"id":"3","device_id":"ab12-cd34-ef56","sender_name":"Sara"},
            {"id":"4","device_id":"ab-c","category":"theft","is_read":true},
            {"id":"5","category":"theft","is_read":true}])"));
        const QHash<QString, int> counts = app::voiceDeviceCounts(letters);
        QCOMPARE(app::voiceSameDeviceCount(letters[0], counts), 3);
        QCOMPARE(app::voiceSameDeviceCount(letters[3], counts), 1);
        // A letter without a device id counts only itself. It is not grouped with other letters
        // that lack one.
        QCOMPARE(app::voiceSameDeviceCount(letters[4], counts), 1);
        // The short form drops the dashes, keeps at most six characters and uses upper case:
        // "ab12-cd34-ef56" gives AB12CD, and "ab-c" gives just ABC. No device gives an empty
        // string.
        QCOMPARE(app::voiceDeviceShort(letters[0]), QStringLiteral("AB12CD"));
        QCOMPARE(app::voiceDeviceShort(letters[3]), QStringLiteral("ABC"));
        QCOMPARE(app::voiceDeviceShort(letters[4]), QString());
        QCOMPARE(app::voiceCategoryOf(letters[0]).label, QStringLiteral("Other"));
        // An unknown key shows as Other but is listed only under All and Unread.
        QCOMPARE(int(app::voiceFiltered(letters, QStringLiteral("other")).size()), 2);
        // Letters 1 and 3 are unread: one says false, the other has no is_read at all, so a
        // missing flag counts as unread.
        QCOMPARE(int(app::voiceFiltered(letters, QStringLiteral("unread")).size()), 2);
        QCOMPARE(int(app::voiceFiltered(letters, QStringLiteral("theft")).size()), 2);
        bool anon = false;
        // A name of only spaces is treated as no name, and the out parameter reports that the
        // label stands in for a missing sender.
        QCOMPARE(app::voiceSender(letters[1], &anon), QStringLiteral("Anonymous"));
        QVERIFY(anon);
        QCOMPARE(app::voiceSender(letters[2], &anon), QStringLiteral("Sara"));
        QCOMPARE(app::voiceUnreadCount(letters), 2);
        QCOMPARE(app::voiceSubtitle(2), QStringLiteral("Anonymous letters · 2 new"));
        QCOMPARE(app::voiceSubtitle(0), QStringLiteral("Anonymous letters"));
    }

    // The branch goes in as a real query item, so an odd id cannot add items of its own.
    void lockerRoomAddress_data()
    {
        // An empty url column means that the form address is refused, which covers both plain http
        // and no address at all.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << "https://speak.example.com/form"
                               << "b-1"
                               << "https://speak.example.com/form?b=b-1";
        QTest::newRow("keeps the form's own query") << "https://speak.example.com/f?lang=ar"
                                                    << "b-1"
                                                    << "https://speak.example.com/f?lang=ar&b=b-1";
        // Unencoded, "x&admin=1#y" would end the b value at the ampersand, add an admin item and
        // start a fragment at the hash. Encoded as %26, %3D and %23, it stays one value.
        QTest::newRow("odd id encoded") << "https://speak.example.com/f"
                                        << "x&admin=1#y"
                                        << "https://speak.example.com/f?b=x%26admin%3D1%23y";
        QTest::newRow("http refused") << "http://speak.example.com/f"
                                      << "b-1"
                                      << "";
        QTest::newRow("not set up") << ""
                                    << "b-1"
                                    << "";
    }
    void lockerRoomAddress()
    {
        QFETCH(QString, form);
        QFETCH(QString, branch);
        QFETCH(QString, url);
        const QUrl u = app::voiceUrl(form, branch);
        QCOMPARE(u.toString(QUrl::FullyEncoded), url);
        // Reading the item back must give the exact branch id. Refused addresses have no query to
        // read, so they are left out.
        if (!url.isEmpty())
            QCOMPARE(QUrlQuery(u).queryItemValue(QStringLiteral("b"), QUrl::FullyDecoded), branch);
    }

    // The code on screen and on paper decodes back to the branch's address.
    void codesDecodeAndPrint()
    {
        const QUrl u
            = app::voiceUrl(QStringLiteral("https://speak.example.com/f"), QStringLiteral("demo-branch-1"));
        const QImage img = app::voiceQrImage(u.toString(QUrl::FullyEncoded), 300);
        QVERIFY(!img.isNull());
        // Decoded with the maintenance scan's own decoder, so the image has to be readable by code
        // that did not draw it. An image with no readable code would give an empty optional and
        // fail here too.
        QCOMPARE(app::maintenanceScanDecode(img), std::optional<QString>(u.toString(QUrl::FullyEncoded)));
        const app::Rows branches = app::rowsOf(
            Json::parse(R"([{"id":"b1","name":"Azure Downtown"},{"id":"b2","name":"Coast Marina"}])"));
        const QByteArray pdf = app::voiceQrSheet(branches, QStringLiteral("https://speak.example.com/f"));
        // Names are looked for in the text extracted from the PDF, so both branches and the
        // heading must be printed as real text. The first check prints that text when it fails.
        const QString text = testsupport::pdfText(pdf);
        QVERIFY2(text.contains(QLatin1String("Azure Downtown")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("Coast Marina")));
        QVERIFY(text.contains(QLatin1String("100% anonymous Speak-Up")));
    }

    // Opening an unread letter drops the count at once and writes the flag; a read letter
    // writes nothing.
    void opensAndMarksRead()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        QVERIFY(app::AppState::instance().canAccessSettings());
        app::VoiceBoxScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QCOMPARE(int(s.letters().size()), 8);
        const int unread = app::voiceUnreadCount(s.letters());
        QCOMPARE(unread, 5);
        QString id;
        // There is no break, so id ends up as the last unread letter. It is kept as a string of
        // its own, since the letters change once one is opened.
        for (const Json& l : s.letters())
            if (app::voiceUnread(l))
                id = app::rowText(l, "id");
        QWidget* sheet = s._openLetter(id);
        QVERIFY(sheet);
        // Checked with no wait in between: the screen's own copy changes inside _openLetter(),
        // before the stored row is looked at.
        QCOMPARE(app::voiceUnreadCount(s.letters()), unread - 1);
        // The stored flag may arrive later, so the lambda is called again on each try until the
        // row reads true or five seconds pass. A row that is not found counts as not yet written.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const Json& l : app::DemoStore::tables().rows("voice_letters"))
                    if (app::rowText(l, "id") == id)
                        return app::rowFlag(l, "is_read");
                return false;
            }(),
            5000);
        // Compares the category key, not the label, because an unknown key also carries the label
        // Other but does not belong under this filter.
        s.setFilter(QStringLiteral("other"));
        for (const Json& l : s._filtered())
            QCOMPARE(app::voiceCategoryKey(l), QStringLiteral("other"));
    }

    void qrScreenListsTheBranches()
    {
        qputenv("QUILLORA_PAGES_SPEAK_UP", "https://speak.example.com/form");
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::VoiceQrScreen q;
        QTRY_VERIFY_WITH_TIMEOUT(!q.loading(), 8000);
        QCOMPARE(int(q.branches().size()), 4);
        // Cards are found by object name, so renaming qrCard in the screen breaks this count.
        // There must be one card for each of the four demo branches.
        QCOMPARE(int(q.findChildren<QWidget*>(QStringLiteral("qrCard")).size()), 4);
        QByteArray printed;
        // Replaces printing with a handler that keeps the PDF bytes and reports success, so no
        // printer or dialog is involved. It captures the local printed by reference and must not
        // stay installed after this function returns.
        const auto old
            = platform::documents::setPrintHandler([&](QWidget*, const QByteArray& pdf, const QString&) {
                  printed = pdf;
                  return true;
              });
        QVERIFY(q.printSheet());
        platform::documents::setPrintHandler(old);
        QVERIFY(testsupport::pdfText(printed).contains(QLatin1String("Central Kitchen")));
    }
};

QUILLORA_TEST(TestVoiceBox)
#include "test_voice_box.moc"
