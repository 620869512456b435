/*
 * Covers the CCTV reports from small parsing rules up to filing and handling a report in demo
 * mode. The first half calls free functions directly: age of the last report, media lists, AI
 * replies, marker drawing and file type detection. The second half opens the screen on demo data,
 * waits until loading ends, works through its report or action sheet and then reads the tables and
 * the photo bucket of the demo store. A submit or save reloads the screen, so these tests wait for
 * loading again before they trust its reports. The pinned clock matters twice, for the age of
 * reports and for the names of uploaded objects.
 */
#include "app/demo/demo_store.h"
#include "app/screens/operations/cctv_annotate_screen.h"
#include "app/screens/operations/cctv_screen.h"
#include "app/utils/media_type.h"
#include "app/utils/values.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QTest>

using app::CctvScreen;
using app::Json;
using app::Rows;

namespace {

Rows cctvReportsAt(const QString& createdAt)
{
    return Rows { Json { { "id", "r1" }, { "created_at", createdAt.toStdString() } } };
}

// Makes a real encoded image, since the code under test looks at the bytes. The flat fill is low
// in red, so that a red marker ring can be told from the photo by its pixels, and the default size
// gives an aspect of 4:3.
QByteArray cctvPhoto(const char* format, QSize size = QSize(400, 300))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(40, 90, 140));
    QByteArray bytes;
    QBuffer b(&bytes);
    // The buffer writes into bytes and must be open before the image is saved to it.
    b.open(QIODevice::WriteOnly);
    img.save(&b, format);
    return bytes;
}

// Returns a copy, so a caller holds a snapshot that later writes do not change and has to call
// again to see new rows.
Rows cctvStoreRows(const char* table)
{
    return app::DemoStore::tables().rows(table);
}

} // namespace

class TestCctvScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    // Runs after the pure function tests as well, which never entered demo mode.
    void cleanup() { opstest::leaveDemo(); }

    void weekBanner_data()
    {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("banner");
        // Today is 10 March 2026 in Cairo.
        QTest::newRow("seven days") << QStringLiteral("2026-03-03T23:30:00+00:00") << 7 << false;
        // The banner needs more than seven days: 10 March minus 3 March is 7 and stays quiet, 10
        // March minus 2 March is 8 and shows it.
        QTest::newRow("eight days") << QStringLiteral("2026-03-02T10:00:00Z") << 8 << true;
        // 23:30 UTC on 2 March is already 01:30 on 3 March in Cairo. The date is taken as written,
        // giving 8 days; converted to local time it would be 7 and the banner would vanish.
        QTest::newRow("utc date kept") << QStringLiteral("2026-03-02T23:30:00Z") << 8 << true;
        // A date that cannot be read counts as 0 days, so it never brings up the banner.
        QTest::newRow("unparsable") << QStringLiteral("last week") << 0 << false;
    }
    void weekBanner()
    {
        QFETCH(QString, createdAt);
        QFETCH(int, days);
        QFETCH(bool, banner);
        const QDate today(2026, 3, 10);
        const Rows reports = cctvReportsAt(createdAt);
        QCOMPARE(app::cctvDaysSince(reports, today), days);
        QCOMPARE(app::cctvShowsStaleBanner(reports, today), banner);
        // Both rows that show the banner are 8 days old and dated 2 March, so one fixed text
        // serves them.
        if (banner)
            QCOMPARE(app::cctvStaleBannerText(reports, today),
                QStringLiteral("Imported history — no new reports in 8 days (last 2 Mar 2026)."));
        // Without reports there is no last date to measure from, and no banner.
        QVERIFY(!app::cctvShowsStaleBanner(Rows {}, today));
    }

    void actionAndCategory_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("acted");
        QTest::newRow("warning") << R"({"mgr_action":"Warning"})" << true;
        // The text "No Action" is a stored value of its own and counts the same as a missing or
        // empty action.
        QTest::newRow("no action") << R"({"mgr_action":"No Action"})" << false;
        QTest::newRow("missing") << R"({})" << false;
        QTest::newRow("empty") << R"({"mgr_action":""})" << false;
    }
    void actionAndCategory()
    {
        QFETCH(QString, row);
        QFETCH(bool, acted);
        QCOMPARE(app::cctvActedOn(Json::parse(row.toStdString())), acted);
        // A known category is translated when Arabic is asked for; one without a translation comes
        // back unchanged instead of empty.
        QCOMPARE(
            app::cctvCategoryName(QStringLiteral("Late Arrival"), true), QStringLiteral("التأخر في الحضور"));
        QCOMPARE(app::cctvCategoryName(QStringLiteral("Smoking"), true), QStringLiteral("Smoking"));
    }

    void mediaOfAReport()
    {
        using Pairs = QList<QPair<QString, QString>>;
        // An empty link is no medium, so the list stays empty rather than holding one blank entry.
        QCOMPARE(app::cctvMedia(Json::parse(R"({"image_url":""})")), Pairs {});
        // Types are matched to links by position. The second link has no type of its own and falls
        // back to photo.
        QCOMPARE(app::cctvMedia(Json::parse(R"({"media_urls":["a","b"],"media_types":["video"]})")),
            Pairs({ { "a", "video" }, { "b", "photo" } }));
        // The list of links wins over the single image link, which is used just when the list is
        // empty, as the next check shows: there x comes back as the one photo.
        QCOMPARE(app::cctvMedia(Json::parse(R"({"image_url":"x","media_urls":["a"]})")),
            Pairs({ { "a", "photo" } }));
        QCOMPARE(
            app::cctvMedia(Json::parse(R"({"image_url":"x","media_urls":[]})")), Pairs({ { "x", "photo" } }));
        QVERIFY(app::cctvHasMedia(Json::parse(R"({"media_urls":["v"],"media_types":["video"]})")));
        // Of the three schemes tried here, https opens; plain http and local files are refused.
        QVERIFY(app::cctvOpenableLink(QStringLiteral("https://cdn.example/clip.mp4")));
        QVERIFY(!app::cctvOpenableLink(QStringLiteral("http://cdn.example/clip.mp4")));
        QVERIFY(!app::cctvOpenableLink(QStringLiteral("file:///etc/passwd")));
    }

    void aiReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("details");
        // The category None means no suggestion and is dropped, while the details given with it
        // are kept.
        QTest::newRow("none with reason") << R"({"category":"None","details":"Nothing wrong"})"
                                          << ""
                                          << "Nothing wrong";
        QTest::newRow("no object") << "I cannot tell."
                                   << ""
                                   << "";
        // Both braces are present but the closing one comes first, so there is no object to cut
        // out. This must end as no suggestion, not as a bad range.
        QTest::newRow("braces reversed") << "} nothing {"
                                         << ""
                                         << "";
        QTest::newRow("other") << R"({"category":"Other","details":""})"
                               << "Other"
                               << "";
        // The object is cut out of the surrounding words before it is parsed, so chatter before
        // and after it does no harm.
        QTest::newRow("text around")
            << "Sure: {\"category\":\"Late Arrival\",\"details\":\"Clocked in late\"} done"
            << "Late Arrival"
            << "Clocked in late";
    }
    void aiReply()
    {
        QFETCH(QString, reply);
        QFETCH(QString, category);
        QFETCH(QString, details);
        const app::CctvAiSuggestion s = app::cctvParseAiReply(reply);
        // A missing value and an empty one look the same here, since both end up as an empty
        // string.
        QCOMPARE(s.category.value_or(QString()), category);
        QCOMPARE(s.details.value_or(QString()), details);
    }
    void aiReplyThatIsNotJsonFails()
    {
        // Unlike a reply without braces, which quietly gives no suggestion, a reply with an
        // opening and closing brace is parsed, and a parse error reaches the caller as an
        // exception.
        QVERIFY_THROWS_EXCEPTION(std::exception, app::cctvParseAiReply(QStringLiteral("{not json}")));
        // The text between the braces is an array without a key, which is not a valid JSON object,
        // so this throws too.
        QVERIFY_THROWS_EXCEPTION(std::exception, app::cctvParseAiReply(QStringLiteral("x {[1,2]} y")));
        const Json body = app::cctvAiRequestBody("abc", "image/jpeg");
        QCOMPARE(body["max_tokens"].get<int>(), 300);
        // Image bytes travel as Base64: the three bytes abc become the four characters YWJj.
        QCOMPARE(body["messages"][0]["content"][0]["source"]["data"].get<std::string>(), std::string("YWJj"));
        QVERIFY(!app::cctvAiInstruction().contains(QStringLiteral("; Other")));
    }

    void annotationPng()
    {
        const QImage photo = QImage::fromData(cctvPhoto("JPG"));
        const QList<QPointF> markers { { 0.5, 0.5 }, { 0.0, 0.0 } };
        // Markers are given as fractions of the box, not in pixels: 0.5, 0.5 is the middle and 0,
        // 0 the top left corner. The box is 200 x 150 and the picture is drawn at twice that.
        const QByteArray png = app::cctvRenderMarked(photo, QSizeF(200, 150), markers);
        QCOMPARE(app::mediaTypeOfBytes(png)->contentType, QByteArray("image/png"));
        const QImage out = QImage::fromData(png);
        QCOMPARE(out.size(), QSize(400, 300)); // twice the box, not the photo's own size
        // The ring of the first marker crosses x = centre + 22 (logical) on the centre line.
        const QColor ring = out.pixelColor(200 + 44 - 2, 150);
        // At double scale the centre lies at x = 200 and the ring at 22 * 2 = 44 from it, so x =
        // 242 falls just inside its outer edge. The bare photo has red 40 and green 90 there and
        // fails both conditions.
        QVERIFY(ring.red() > 150 && ring.green() < 90);
        // The marker at the corner is cut by the box edge: its ring shows at the top left.
        QVERIFY(out.pixelColor(43, 2).red() > 150);
        // A 4:3 picture in a 400 x 400 box takes the full width and 400 / (4/3) = 300 in height;
        // the 100 left over is split into 50 above and 50 below.
        QCOMPARE(app::cctvFitBox(QSizeF(400, 400), 4.0 / 3.0), QRectF(0, 50, 400, 300));
    }

    void annotateWithoutMarkersReturnsTheBytes()
    {
        // Declared before the screens because it is their parent: locals are destroyed in reverse
        // order, so the screens detach before the host would delete its children.
        QWidget host;
        host.resize(800, 600);
        const QByteArray jpeg = cctvPhoto("JPG");
        app::CctvAnnotateScreen screen(jpeg, &host);
        QCOMPARE(screen.aspect(), 400.0 / 300.0);
        QCOMPARE(screen.doneButton()->text(), QStringLiteral("Use without markers"));
        testsupport::waitTask(screen._done());
        // Without markers the very same bytes come back, so a JPEG is not encoded a second time.
        QCOMPARE(*screen.result(), jpeg);

        app::CctvAnnotateScreen marked(jpeg, &host);
        marked.addMarker({ 0.1, 0.1 });
        marked.addMarker({ 0.2, 0.2 });
        marked.addMarker({ 0.3, 0.3 });
        // Undo takes off the newest marker, 0.3, 0.3. Three added, one undone and one more added
        // leaves 3, with 0.9, 0.9 at the end.
        marked.undo();
        marked.addMarker({ 0.9, 0.9 });
        QCOMPARE(marked.markers().size(), 3);
        QCOMPARE(marked.markers().last(), QPointF(0.9, 0.9));
        QCOMPARE(marked.doneButton()->text(), QStringLiteral("Done (3)"));
        testsupport::waitTask(marked._done());
        QVERIFY(marked.result());
        // With markers the photo is drawn again and comes back as PNG, although a JPEG went in.
        QCOMPARE(app::mediaTypeOfBytes(*marked.result())->extension, QStringLiteral(".png"));
    }

    void mediaTypeFromBytes()
    {
        QCOMPARE(app::mediaTypeOfBytes(cctvPhoto("JPG"))->contentType, QByteArray("image/jpeg"));
        // The length is passed because the data starts with zero bytes, where a plain C string
        // would end. The literal is split after \x18 because a hex escape takes in as many hex
        // digits as follow, and the f of ftyp is one.
        QByteArray mp4("\0\0\0\x18"
                       "ftypisom\0\0\0\0",
            16);
        QCOMPARE(app::mediaTypeOfBytes(mp4)->contentType, QByteArray("video/mp4"));
        // Bytes of no known media type give an empty result, not a default type.
        QVERIFY(!app::mediaTypeOfBytes("<html>hello</html>"));
        // The object name is built from the time in milliseconds and the extension, so two files
        // of one type at the same moment share a name.
        QCOMPARE(app::cctvObjectName(1773133200000, QStringLiteral(".png")),
            QStringLiteral("cctv_1773133200000.png"));
    }

    void registerLoadsTheDemoReports()
    {
        opstest::enterDemo();
        CctvScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        QVERIFY(screen.reports().size() >= 6);
        QVERIFY(!screen.branches().empty());
        QVERIFY(!screen.employees().empty());
        // The comma operator flushes deferred deletes before the search, so that widgets already
        // replaced but not yet destroyed are not found by name. The later searches in this test do
        // the same.
        QVERIFY(!(opstest::flushDeletes(), screen)
                     .findChild<QWidget*>(QStringLiteral("staleBanner"))); // the newest is two days old
        QCOMPARE(screen._daysSinceLast(), 2);
        // A filter that matches nothing shows the empty state.
        screen.setBranchFilter(QStringLiteral("no-such-branch"));
        QVERIFY((opstest::flushDeletes(), screen).findChild<QWidget*>(QStringLiteral("emptyState")));
        // No value means no filter, so the reports return and the empty state has to go.
        screen.setBranchFilter(std::nullopt);
        QVERIFY(!(opstest::flushDeletes(), screen).findChild<QWidget*>(QStringLiteral("emptyState")));
        // Translated texts are preferred on the cards.
        const QStringList details = opstest::textsNamed(&screen, "details");
        QVERIFY(details.contains(QStringLiteral("Staff member eating inside the kitchen during prep")));
    }

    // Walks one report through the sheet: refused without a branch, filled in, photo attached,
    // suggestion taken and then overruled, submitted twice at once, and finally checked in the
    // table and in the bucket.
    void filingUploadsThePhotoAndFilesOnce()
    {
        opstest::enterDemo();
        CctvScreen screen;
        screen.resize(900, 700);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        const std::size_t before = cctvStoreRows("cctv_reports").size();
        app::CctvReportSheet* sheet = screen._addReport();
        // No branch: nothing is written.
        testsupport::waitTask(sheet->submit());
        QCOMPARE(cctvStoreRows("cctv_reports").size(), before);

        const QString branch = app::rowText(screen.branches().front(), "id");
        sheet->setBranch(branch);
        // The blanks around the time are there on purpose: the row is looked up below as 2:15 PM,
        // so the sheet has to trim the text.
        sheet->setTimeText(QStringLiteral("  2:15 PM "));
        const QByteArray picked = cctvPhoto("JPG");
        const QByteArray marked
            = app::cctvRenderMarked(QImage::fromData(picked), QSizeF(120, 90), { { 0.5, 0.5 } });
        // Takes the picked photo and its marked version side by side. The marked one is what must
        // end up in the bucket, as the comparison of the stored data shows.
        sheet->attachPhoto(picked, marked);
        // The AI suggestion reads the picked photo and fills the category and details.
        testsupport::waitTask(sheet->analyse());
        QCOMPARE(sheet->category(), QStringLiteral("Uniform Violation"));
        QVERIFY(sheet->details().contains(QStringLiteral("hair net")));
        // Replaces the category the suggestion has just filled in; the stored report must carry
        // this later choice.
        sheet->setCategory(QStringLiteral("Food Safety Violation"));
        QPointer<app::CctvReportSheet> guard(sheet);
        // Two taps while the first is under way file one report.
        auto first = sheet->submit();
        // Starts before the first submit has been waited for, so it meets one still under way.
        // Waiting for the first in between would test two separate submits instead.
        auto second = sheet->submit();
        testsupport::waitTask(std::move(second));
        testsupport::waitTask(std::move(first));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        const Rows rows = cctvStoreRows("cctv_reports");
        // One row more, although submit was called three times in this test: once without a branch
        // and twice together.
        QCOMPARE(rows.size(), before + 1);
        Json filed;
        for (const Json& r : rows)
            if (app::rowText(r, "incident_time") == QLatin1String("2:15 PM"))
                filed = r;
        QCOMPARE(app::rowText(filed, "branch_id"), branch);
        QCOMPARE(app::rowText(filed, "report_type"), QStringLiteral("Food Safety Violation"));
        // The Arabic name is stored next to the English one, derived from the category since the
        // test sets just the English text.
        QCOMPARE(app::rowText(filed, "report_type_ar"), QStringLiteral("مخالفة اشتراطات سلامة الغذاء"));
        // The action and the reporter are not set by the test; these are the values a new report
        // starts with.
        QCOMPARE(app::rowText(filed, "mgr_action"), QStringLiteral("No Action"));
        QCOMPARE(app::rowText(filed, "reported_by"), QStringLiteral("Manager"));
        const QString link = app::rowText(filed, "image_url");
        QVERIFY(link.contains(QStringLiteral("/cctv-photos/cctv_")));
        QVERIFY(link.endsWith(QStringLiteral(".png")));
        // The part after the last slash is the object's name in the bucket, which is the key the
        // storage lookup needs.
        const QString object = link.mid(link.lastIndexOf(QLatin1Char('/')) + 1);
        const app::DemoStorage::Object* stored
            = app::DemoStore::storage().find("cctv-photos", object.toStdString());
        // The lookup gives a pointer, so it is checked before the data behind it is compared.
        QVERIFY(stored);
        QCOMPARE(stored->data, marked);
        QCOMPARE(stored->contentType, QByteArray("image/png"));
        // The translation filled the English details of the new report.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Each poll fetches the rows afresh, because a copy taken once would never show a
                // translation that arrives after the report was filed.
                for (const Json& r : cctvStoreRows("cctv_reports"))
                    if (app::rowText(r, "incident_time") == QLatin1String("2:15 PM"))
                        return !app::rowText(r, "details_en").isEmpty();
                return false;
            }(),
            5000);
    }

    void unmarkedJpegIsUploadedAsJpeg()
    {
        opstest::enterDemo();
        CctvScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        app::CctvReportSheet* sheet = screen._addReport();
        sheet->setBranch(app::rowText(screen.branches().front(), "id"));
        // Free text is accepted as the time, so the word serves as a tag for finding this report
        // again in the table.
        sheet->setTimeText(QStringLiteral("jpeg"));
        const QByteArray jpeg = cctvPhoto("JPG");
        // Passing the same bytes twice stands for a photo without markers. The extension and the
        // content type must then follow the JPEG bytes instead of the PNG a marked photo would
        // give.
        sheet->attachPhoto(jpeg, jpeg);
        testsupport::waitTask(sheet->submit());
        QString link;
        for (const Json& r : cctvStoreRows("cctv_reports"))
            if (app::rowText(r, "incident_time") == QLatin1String("jpeg"))
                link = app::rowText(r, "image_url");
        QVERIFY(link.endsWith(QStringLiteral(".jpg")));
        const QString object = link.mid(link.lastIndexOf(QLatin1Char('/')) + 1);
        QCOMPARE(app::DemoStore::storage().find("cctv-photos", object.toStdString())->contentType,
            QByteArray("image/jpeg"));
    }

    void aFailedUploadFilesNothingAndKeepsTheEntries()
    {
        opstest::enterDemo();
        CctvScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        const QString branch = app::rowText(screen.branches().front(), "id");
        const QByteArray jpeg = cctvPhoto("JPG");
        // The clock stands still in tests, so a second upload asks for the same object
        // name, which the bucket refuses.
        app::CctvReportSheet* first = screen._addReport();
        first->setBranch(branch);
        first->attachPhoto(jpeg, jpeg);
        testsupport::waitTask(first->submit());
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        // Taken after the first report is stored, so that any further row could come only from the
        // second sheet.
        const std::size_t filed = cctvStoreRows("cctv_reports").size();

        // Held by a QPointer because a sheet that closed would be deleted, and whether it is still
        // there is the point of this test.
        QPointer<app::CctvReportSheet> second = screen._addReport();
        second->setBranch(branch);
        second->setDetails(QStringLiteral("Kept after a failed upload"));
        second->attachPhoto(jpeg, jpeg);
        testsupport::waitTask(second->submit());
        QCOMPARE(cctvStoreRows("cctv_reports").size(), filed);
        // Carries out any pending delete of the sheet now. Without it the QPointer could still
        // look valid although the sheet had already been closed.
        opstest::flushDeletes();
        QVERIFY(second); // the sheet stays open for another try
        QVERIFY(second->result() != QDialog::Accepted);
        // The flag must be down again, or the guard against double submits would block another
        // try.
        QVERIFY(!second->submitting());
        QCOMPARE(second->details(), QStringLiteral("Kept after a failed upload"));
        QVERIFY(second->photoBytes());
    }

    void photoAndVideoExcludeEachOther()
    {
        opstest::enterDemo();
        CctvScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        app::CctvReportSheet* sheet = screen._addReport();
        sheet->setBranch(app::rowText(screen.branches().back(), "id"));
        sheet->setTimeText(QStringLiteral("clip"));
        const QByteArray jpeg = cctvPhoto("JPG");
        QByteArray mp4("\0\0\0\x18"
                       "ftypisom\0\0\0\0",
            16);
        // Padding after the 16 header bytes makes a file of 80 bytes; the type is still read from
        // the start.
        mp4 += QByteArray(64, 'x');
        sheet->attachPhoto(jpeg, jpeg);
        // Attaching the video drops the photo attached just before, so a report carries one or the
        // other.
        sheet->attachVideo(mp4);
        QVERIFY(!sheet->photoBytes());
        QVERIFY(sheet->videoBytes());
        testsupport::waitTask(sheet->submit());
        Json filed;
        for (const Json& r : cctvStoreRows("cctv_reports"))
            if (app::rowText(r, "incident_time") == QLatin1String("clip"))
                filed = r;
        // A video leaves the image link null and goes into the two media lists instead, with its
        // type at the same position as its link.
        QVERIFY(app::rowField(filed, "image_url").is_null());
        QCOMPARE(filed["media_types"], Json::array({ "video" }));
        const QString link = QString::fromStdString(filed["media_urls"][0].get<std::string>());
        QVERIFY(link.endsWith(QStringLiteral(".mp4")));
        const QString object = link.mid(link.lastIndexOf(QLatin1Char('/')) + 1);
        QCOMPARE(app::DemoStore::storage().find("cctv-photos", object.toStdString())->contentType,
            QByteArray("video/mp4"));
    }

    void misconductIsOpenedOnce()
    {
        opstest::enterDemo();
        CctvScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        Json report;
        for (const Json& r : screen.reports())
            if (app::rowText(r, "mgr_action") == QLatin1String("No Action"))
                report = r;
        // Stops here if the demo data has no report without an action, since everything below
        // depends on one.
        QVERIFY(!report.is_null());
        const QString id = app::rowText(report, "id");
        const std::size_t cases = cctvStoreRows("misconducts").size();

        // "Misconduct" without an employee: the report is updated, no case.
        app::CctvActionSheet* sheet = screen._managerAction(report);
        sheet->setAction(QStringLiteral("Misconduct"));
        sheet->setComment(QStringLiteral("  seen twice  "));
        testsupport::waitTask(sheet->save());
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        QCOMPARE(cctvStoreRows("misconducts").size(), cases);
        // Looks the report up again by id on each call, because a save reloads the screen's
        // reports and the copy taken at the start keeps the old values. It gives null if the
        // report is gone.
        auto current = [&] {
            for (const Json& r : screen.reports())
                if (app::rowText(r, "id") == id)
                    return r;
            return Json();
        };
        QCOMPARE(app::rowText(current(), "mgr_action"), QStringLiteral("Misconduct"));
        // The comment is stored without the blanks typed around it.
        QCOMPARE(app::rowText(current(), "mgr_comment"), QStringLiteral("seen twice"));

        // With an employee: one case; saving the same again opens no second one.
        const QString employee = app::rowText(screen.employees().front(), "id");
        // Both rounds make the same save. The first one opens the case, the second finds the
        // report already tied to it, so the count must be one more than at the start each time.
        for (int round = 0; round < 2; ++round) {
            app::CctvActionSheet* again = screen._managerAction(current());
            QCOMPARE(again->action(), QStringLiteral("Misconduct"));
            again->setEmployee(employee);
            testsupport::waitTask(again->save());
            QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
            QCOMPARE(cctvStoreRows("misconducts").size(), cases + 1);
        }
        Json opened;
        // Finds the case by employee; the checks that follow show that its type and description
        // are copied from the report and that it starts as pending.
        for (const Json& m : cctvStoreRows("misconducts"))
            if (app::rowText(m, "employee_id") == employee)
                opened = m;
        QCOMPARE(app::rowText(opened, "employee_id"), employee);
        QCOMPARE(app::rowText(opened, "type"), app::rowText(report, "report_type"));
        QCOMPARE(app::rowText(opened, "description"), app::rowText(report, "details"));
        QCOMPARE(app::rowText(opened, "status"), QStringLiteral("pending"));
        // Moving it to another action leaves the case alone.
        app::CctvActionSheet* warn = screen._managerAction(current());
        warn->setAction(QStringLiteral("Warning"));
        testsupport::waitTask(warn->save());
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        // The case stays when the action changes to Warning, and the report keeps its employee as
        // well.
        QCOMPARE(cctvStoreRows("misconducts").size(), cases + 1);
        QCOMPARE(app::rowText(current(), "employee_id"), employee);
    }
};

QUILLORA_TEST(TestCctvScreen)
#include "test_cctv_screen.moc"
