/*
 * Drives the photo view against a loopback HTTP server and follows its state from Loading to Shown
 * or Failed, with the height and zoom each state allows. The server is rebuilt around each test
 * and must be the backend before a view is built. Replies arrive only while the event loop runs,
 * so end states are awaited.
 */
#include "app/widgets/remote_photo_view.h"
#include "tests/app/data/loopback_backend.h"
#include "tests/support/test_registry.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

using app::RemotePhotoView;
using testsupport::LoopbackHttpServer;
using testsupport::ScriptedResponse;

namespace {

QByteArray pngOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestRemotePhotoView : public QObject {
    Q_OBJECT
    LoopbackHttpServer* _server = nullptr;

private slots:
    void init()
    {
        _server = new LoopbackHttpServer(this);
        testsupport::useLoopbackBackend(*_server);
    }
    void cleanup()
    {
        delete _server;
        _server = nullptr;
    }

    void showsThePhotoWholeAndZoomsWithinBounds()
    {
        ScriptedResponse r;
        // At a view width of 300 this scales to 300 * 1200 / 400 = 900 high, well past the height
        // limit checked below.
        r.body = pngOf(400, 1200); // a tall slip
        r.headers = { { "Content-Type", "image/png" } };
        _server->enqueue(r);
        RemotePhotoView view(_server->baseUrl().resolved(QUrl("/storage/v1/object/sign/slip.png?token=t")));
        view.resize(300, view.height());
        // No events have been processed yet, so the view must still be loading, at its placeholder
        // height.
        QCOMPARE(view.state(), RemotePhotoView::State::Loading);
        QCOMPARE(view.height(), 260);
        QTRY_COMPARE(view.state(), RemotePhotoView::State::Shown);
        QCOMPARE(view.height(), 360); // 900 natural, held to the frame's maximum
        QCOMPARE(_server->lastRequest().rawTarget, QByteArray("/storage/v1/object/sign/slip.png?token=t"));

        // Both factors overshoot on purpose: 10 stops at the upper bound of 5, and 0.01 stops at
        // 1, the whole photo.
        view.zoomAt(10, QPointF(150, 180));
        QCOMPARE(view.zoom(), 5.0);
        view.zoomAt(0.01, QPointF(150, 180));
        QCOMPARE(view.zoom(), 1.0);
    }

    void aFailedOrUndecodableFetchShowsTheBrokenMark_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("expired link") << 400 << QByteArray(R"({"error":"expired"})");
        QTest::newRow("not an image") << 200 << QByteArray("<html>hello</html>");
    }
    void aFailedOrUndecodableFetchShowsTheBrokenMark()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        _server->enqueue(ScriptedResponse::json(status, body));
        RemotePhotoView view(_server->baseUrl().resolved(QUrl("/x.png")));
        QSignalSpy changed(&view, &RemotePhotoView::stateChanged);
        QTRY_COMPARE(view.state(), RemotePhotoView::State::Failed);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(view.height(), 160);
        // With no photo to enlarge, a zoom request leaves the factor at 1.
        view.zoomAt(3, QPointF(10, 10));
        QCOMPARE(view.zoom(), 1.0);
    }

    void noAnswerShowsTheBrokenMark()
    {
        const QUrl gone = _server->baseUrl().resolved(QUrl("/x.png"));
        // The address is taken first, since the server goes here; the null pointer then makes the
        // delete in cleanup() harmless.
        delete _server;
        _server = nullptr;
        RemotePhotoView view(gone);
        QTRY_COMPARE(view.state(), RemotePhotoView::State::Failed);
    }
};

QUILLORA_TEST(TestRemotePhotoView)
#include "test_remote_photo_view.moc"
