/*
 * Checks which links may leave the application, the builders that make such links, and the
 * neighbouring helpers for connectivity, picked images and file dialog filters. Qt Test feeds a
 * data-driven slot from the function of the same name ending in _data, one run per row. The slot
 * that opens links swaps the process-wide launcher for a recorder and clears it again at its end.
 * Connectivity and image picking go through fakes, and the picture to shrink is made in memory.
 */
#include "platform/connectivity/connectivity.h"
#include "platform/launcher/launcher.h"
#include "platform/pickers/pickers.h"
#include "tests/support/test_registry.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

class TestLauncher : public QObject {
    Q_OBJECT

private slots:
    // The rows with schemes to be refused outright, from javascript down, set allowHttp to true. A
    // refusal there comes from the scheme itself and not from the stricter default.
    void schemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowHttp");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://example.com/page" << false << true;
        QTest::newRow("https upper scheme") << "HTTPS://example.com" << false << true;
        QTest::newRow("http refused by default") << "http://example.com" << false << false;
        QTest::newRow("http for public pages") << "http://example.com" << true << true;
        // Text before the @ is user information, so the host here is still example.com. The link
        // is refused although its scheme and host would pass on their own.
        QTest::newRow("https with user name") << "https://user:pw@example.com" << false << false;
        // Three slashes leave the host empty, and a web link without a host is refused.
        QTest::newRow("https without host") << "https:///path" << false << false;
        QTest::newRow("tel") << "tel:+20 100 123 4567" << false << true;
        QTest::newRow("tel with letters") << "tel:call-me" << false << false;
        QTest::newRow("mailto") << "mailto:ops@example.com" << false << true;
        QTest::newRow("mailto subject") << "mailto:ops@example.com?subject=Hi" << false << true;
        // A bcc header adds a second recipient, so it is refused like the comma list in the next
        // row, while a subject header passes.
        QTest::newRow("mailto bcc") << "mailto:ops@example.com?bcc=spy@example.com" << false << false;
        QTest::newRow("mailto two addresses") << "mailto:a@example.com,b@example.com" << false << false;
        QTest::newRow("whatsapp web") << "https://wa.me/201001234567" << false << true;
        // The scheme alone does not decide here: send is accepted and call, in the next row, is
        // refused.
        QTest::newRow("whatsapp app") << "whatsapp://send?phone=201001234567" << false << true;
        QTest::newRow("whatsapp other") << "whatsapp://call" << false << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << true << false;
        QTest::newRow("file") << "file:///etc/passwd" << true << false;
        QTest::newRow("data") << "data:text/html,<script>x</script>" << true << false;
        QTest::newRow("intent") << "intent://scan/#Intent;scheme=zxing;end" << true << false;
        QTest::newRow("custom") << "quillora://open" << true << false;
        QTest::newRow("ftp") << "ftp://example.com/file" << true << false;
        QTest::newRow("empty") << "" << true << false;
    }
    void schemes()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowHttp);
        QFETCH(bool, allowed);
        QCOMPARE(platform::launcher::isAllowed(QUrl(url), allowHttp), allowed);
    }

    void builtLinks()
    {
        // A raw ? would start the query and turn the rest of the address into a bcc header. The
        // fully encoded form is checked because that is the form handed on.
        const QUrl mail = platform::launcher::mailtoUrl(QStringLiteral("a&b?bcc=x@evil.com"));
        QVERIFY(!mail.toString(QUrl::FullyEncoded).contains(QLatin1Char('?')));
        QVERIFY(mail.toString(QUrl::FullyEncoded).contains(QStringLiteral("%26")));
        // The space becomes %20 and the ampersand %26; a raw ampersand would end the subject and
        // start another header.
        QCOMPARE(
            platform::launcher::mailtoUrl(QStringLiteral("ops@example.com"), QStringLiteral("Stock & waste"))
                .toString(QUrl::FullyEncoded),
            QStringLiteral("mailto:ops@example.com?subject=Stock%20%26%20waste"));
        // Spaces, brackets and the hyphen are dropped and the leading plus is kept.
        QCOMPARE(platform::launcher::telUrl(QStringLiteral(" +20 (100) 123-4567 ")).toString(),
            QStringLiteral("tel:+201001234567"));
        // The number moves into the path as bare digits, without its plus. The finished link must
        // also pass isAllowed with its default arguments, so that builder and check agree.
        const QUrl wa = platform::launcher::whatsappChatUrl(
            QStringLiteral("+20 100 123 4567"), QStringLiteral("Hi & bye"));
        QCOMPARE(wa.host(), QStringLiteral("wa.me"));
        QCOMPARE(wa.path(), QStringLiteral("/201001234567"));
        QVERIFY(platform::launcher::isAllowed(wa));
    }

    void launchChecksFirst()
    {
        // The test keeps its own pointer to the recorder so that it can read the list of opened
        // links after installing it.
        auto rec = std::make_shared<platform::launcher::RecordingLauncher>();
        platform::launcher::setLauncher(rec);
        // The refused link goes first. A list of one entry after both calls shows that it was
        // stopped before it reached the launcher.
        QVERIFY(!platform::launcher::launchExternal(QUrl(QStringLiteral("javascript:alert(1)"))));
        QVERIFY(platform::launcher::launchExternal(QUrl(QStringLiteral("https://example.com"))));
        QCOMPARE(rec->opened.size(), 1);
        // The launcher is process-wide, so a recorder left in place would go on receiving the
        // links of later tests.
        platform::launcher::setLauncher(nullptr);
    }

    void connectivityKinds()
    {
        using platform::connectivity::ConnectionKind;
        // An empty set means offline just as None does, and one other kind beside None is enough
        // to count as online.
        QVERIFY(platform::connectivity::isOffline({}));
        QVERIFY(platform::connectivity::isOffline({ ConnectionKind::None }));
        QVERIFY(!platform::connectivity::isOffline({ ConnectionKind::None, ConnectionKind::Wifi }));
        QVERIFY(!platform::connectivity::isOffline({ ConnectionKind::Other }));
        platform::connectivity::FakeConnectivity fake;
        QSignalSpy spy(&fake, &platform::connectivity::Connectivity::changed);
        fake.set({ ConnectionKind::None });
        // No event loop runs between set and this count, so the signal has to be sent from within
        // the call.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(fake.current(), platform::connectivity::ConnectionKinds { ConnectionKind::None });
    }

    void pickedImagesAreShrunk()
    {
        // The extension is what follows the last dot, in lower case; a name without a dot gives an
        // empty one.
        QCOMPARE(platform::pickers::fileExtension(QStringLiteral("Slip.Photo.JPEG")), QStringLiteral("jpeg"));
        QCOMPARE(platform::pickers::fileExtension(QStringLiteral("noext")), QString());
        QImage img(3000, 1500, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        QString ext;
        // A width of 3000 is over the limit of 1200, so the picture comes back 1200 wide. It went
        // in as PNG and is reported as jpg, so callers must take the extension from here and not
        // from the picked file.
        const std::optional<QByteArray> out = platform::pickers::shrinkImage(png, 1200, 85, &ext);
        QVERIFY(out);
        QImage back;
        QVERIFY(back.loadFromData(*out));
        QCOMPARE(back.width(), 1200);
        QCOMPARE(ext, QStringLiteral("jpg"));
        // Bytes that are no picture are refused, never handed on as they came.
        QVERIFY(!platform::pickers::shrinkImage("not an image", 1200, 85));
        platform::pickers::FakePickers fake;
        // A fake with no prepared answer returns nothing but still records the call.
        QVERIFY(!fake.pickImage(nullptr, platform::pickers::ImageSource::Camera, 1200, 85));
        QCOMPARE(fake.imageCalls.size(), 1);
    }

    // A file dialog's filter names speak the interface's language; their patterns stay
    // as written, isolated, and the dialog still filters by them.
    void fileDialogFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("patterns");
        // U+2066 opens a left-to-right isolate, which keeps the pattern's dots and stars in order
        // beside a right-to-left name.
        const QString lri = QStringLiteral("\u2066");
        QTest::newRow("as written") << "CSV files (*.csv)" << false << "CSV files " + lri + "(*.csv)"
                                    << QStringList { QStringLiteral("*.csv") };
        QTest::newRow("named in Arabic")
            << "Images (*.png *.jpg)" << true << QString::fromUtf8("الصور ") + lri + "(*.png *.jpg)"
            << QStringList { QStringLiteral("*.png"), QStringLiteral("*.jpg") };
    }
    void fileDialogFilters()
    {
        QFETCH(QString, filter);
        QFETCH(bool, arabic);
        QFETCH(QString, shown);
        QFETCH(QStringList, patterns);
        // This stands in for a translation lookup and knows the bare word Images. The Arabic row
        // therefore passes only if the name is looked up without its pattern.
        const platform::pickers::PickerWords words = [arabic](const QString& text) {
            return arabic && text == QLatin1String("Images") ? QString::fromUtf8("الصور") : text;
        };
        const QString out = platform::pickers::shownNameFilter(filter, words);
        QCOMPARE(out, shown);
        QFileDialog dialog;
        // Qt's own dialog holds a file system model whose filters can be read. The option comes
        // before the filters because a platform dialog would handle them itself.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilters({ out });
        auto* model = dialog.findChild<QFileSystemModel*>();
        QVERIFY(model);
        // Qt takes the patterns from the brackets, so the added isolate must not end up in them.
        QCOMPARE(model->nameFilters(), patterns);
    }
};

QUILLORA_TEST(TestLauncher)
#include "test_launcher.moc"
