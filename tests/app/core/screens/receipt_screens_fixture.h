/*
 * Runs the receipt screens against the demo backend and makes their side effects readable to a
 * test. enterDemo() pins the clock, sets up memory preferences and the backend client, enters the
 * demo and points the screens' dialog hooks at a Captured owned by the test. Requests then pass
 * through a HoldingTransport, which can delay chosen answers and counts receipt readings. The
 * store readers look straight into the demo tables, and leaveDemo() must close each test that
 * called enterDemo().
 */
#pragma once

// What the void and signed receipt screen tests share: the demo backend (optionally
// behind a transport that holds back some answers), the screens' dialog hooks answered
// in place, and small readers of the demo store.

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/core/screens/void_signed_base.h"
#include "app/demo/demo_storage.h"
#include "app/demo/demo_store.h"
#include "app/demo/switching_http_client.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/wait_task.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <chrono>
#include <qcorotimer.h>

namespace receipttest {

// Holds back every answer whose address holds `slowMark` for a while, so that a later
// request can overtake it.
class HoldingTransport final : public platform::http::HttpTransport {
public:
    // Shares ownership of the transport it wraps, to which every request is passed on in the end.
    explicit HoldingTransport(std::shared_ptr<platform::http::HttpTransport> inner)
        : _inner(std::move(inner))
    {
    }
    QCoro::Task<platform::http::HttpResponse> send(platform::http::HttpRequest request) override
    {
        const QString address = request.url.toString(QUrl::FullyDecoded);
        // An empty mark is ruled out first, since every string contains the empty one and all
        // requests would be held. The wait suspends only this request: the event loop runs on, so
        // one sent later can be answered within the 400 ms.
        if (!slowMark.isEmpty() && address.contains(slowMark))
            co_await QCoro::sleepFor(std::chrono::milliseconds(400));
        // Counted before the inner transport answers, so a reading that fails is counted too.
        if (address.contains(QStringLiteral("/functions/v1/analyze-receipt")))
            ++analyzeCalls;
        co_return co_await _inner->send(std::move(request));
    }
    void close() override { }
    QString slowMark;
    int analyzeCalls = 0;

private:
    std::shared_ptr<platform::http::HttpTransport> _inner;
};

// The title and lines are those of the latest dialog only, while dialogs counts them all and links
// keeps each photo link in order. The hooks hold a reference to this object, so it must outlive
// the screens that may call them.
struct Captured {
    QString dialogTitle;
    QList<QPair<QString, QString>> dialogLines;
    int dialogs = 0;
    QStringList links;
};

// The pinned clock of the running test.
inline std::shared_ptr<platform::FixedClock>& testClock()
{
    // Null until enterDemo() has run once; each later enterDemo() replaces the clock.
    static std::shared_ptr<platform::FixedClock> c;
    return c;
}

inline std::shared_ptr<HoldingTransport> enterDemo(Captured& captured)
{
    testClock() = testsupport::pinDefaultClock();
    platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
    testsupport::useDemoBackend();
    // A request goes first through the holding layer, then the switching client, and only then to
    // a transport that reaches nothing.
    auto holding = std::make_shared<HoldingTransport>(
        std::make_shared<app::SwitchingHttpClient>(std::make_shared<testsupport::UnreachableTransport>()));
    platform::backend::BackendConfig config;
    config.baseUrl = QUrl(QStringLiteral("https://demo.invalid"));
    config.publicKey = QStringLiteral("public-key");
    // Comes before the demo is entered, so that the entry already uses this client and its holding
    // transport.
    platform::backend::BackendClient::initialize(config, holding);
    testsupport::waitTask(app::AppState::instance().enterDemo());
    core::ReceiptSlipScreen::resultDialog()
        = [&captured](QWidget*, const QString& title, const QList<QPair<QString, QString>>& lines) {
              captured.dialogTitle = title;
              captured.dialogLines = lines;
              ++captured.dialogs;
          };
    core::ReceiptSlipScreen::photoViewer()
        = [&captured](QWidget*, const QString& link) { captured.links << link; };
    return holding;
}

inline void leaveDemo()
{
    // A test may have left the demo itself, in which case there is nothing to exit.
    if (app::AppConfig::isDemo())
        testsupport::waitTask(app::AppState::instance().exitDemo());
    testsupport::leaveDemoBackend();
    platform::setPrefs(nullptr);
}

// Gives an empty string when no snack bar is showing.
inline QString snackOf(QWidget* w)
{
    auto* snack = platform::ui::SnackBar::current(w);
    return snack ? snack->text() : QString();
}

inline QByteArray photoBytes(const char* format)
{
    QImage img(200, 280, QImage::Format_RGB32);
    img.fill(QColor(250, 246, 236));
    QPainter p(&img);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("SLIP"));
    // The painter must let go of the image before it is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

// Name and format are independent, so a test can offer a file whose extension does not match its
// bytes.
inline platform::pickers::PickedFile picked(const QString& name, const char* format)
{
    platform::pickers::PickedFile f;
    f.name = name;
    f.bytes = photoBytes(format);
    return f;
}

// Returns a snapshot: rows added to the store later do not appear in it.
inline app::Rows storeRows(const char* table)
{
    return app::DemoStore::tables().rows(table);
}

// The first matching row, or a JSON null when there is none.
inline app::Json storeRowWhere(const char* table, const char* column, const QString& value)
{
    for (const app::Json& r : app::DemoStore::tables().rows(table))
        if (app::rowText(r, column) == value)
            return r;
    return nullptr;
}

inline int alertsOfType(const QString& type)
{
    int n = 0;
    for (const app::Json& r : app::DemoStore::tables().rows("alerts"))
        n += app::rowText(r, "type") == type;
    return n;
}

// The alert pointing at a record whose message begins with `prefix`, or null.
inline app::Json alertFor(const QString& refId, const QString& prefix)
{
    for (const app::Json& r : app::DemoStore::tables().rows("alerts"))
        if (app::rowText(r, "ref_id") == refId && app::rowText(r, "message").startsWith(prefix))
            return r;
    return nullptr;
}

// Drops the pages a rebuild replaced, so that look-ups find only the page shown.
inline void settle()
{
    // deleteLater() only posts an event. Asking for that event type with no receiver named carries
    // out the pending deletions of all objects now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The pages are dropped only after loading has ended, because the rebuild that replaces them comes
// with the loaded data.
inline void waitLoaded(core::ReceiptSlipScreen& s)
{
    QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
    settle();
}

} // namespace receipttest
