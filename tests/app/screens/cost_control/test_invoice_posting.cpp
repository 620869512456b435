/*
 * Checks invoice posting from the number and naming helpers up to the upload screen. There a
 * picture is read into a header and lines, lines are matched to products or ticked for creation,
 * and posting writes the invoice, any new product and the picture to the demo store. The screen
 * cases enter the demo first and give the screen a window marked as overlay host. The store is
 * shared, so they compare row counts taken before and after instead of fixed totals.
 */
#include "app/demo/demo_store.h"
#include "app/demo/switching_http_client.h"
#include "app/screens/cost_control/invoice_upload_screen.h"
#include "app/utils/values.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/overlay.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <qcorotimer.h>

using app::InvHeader;
using app::InvLine;
using app::Json;
using app::Rows;

namespace {

// Encodes a real picture in the given format, so the type detection has genuine leading bytes to
// read. The buffer writes straight into the returned array and must be open before the save.
QByteArray invoiceTestImage(const char* format)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::white);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, format);
    return bytes;
}

// The line is neither matched nor ticked, and its values are text because that is how the form
// holds them.
InvLine invoiceTestLine(const QString& total)
{
    InvLine l;
    l.productName = QStringLiteral("Beef");
    l.qty = QStringLiteral("1");
    l.lineTotal = total;
    return l;
}

// The demo backend answering a little later, so a call stays in flight for a moment.
class SlowDemoTransport final : public platform::http::HttpTransport {
public:
    // The request is taken by value so that the coroutine owns it across the sleep; a reference
    // could dangle by the time it resumes.
    QCoro::Task<platform::http::HttpResponse> send(platform::http::HttpRequest request) override
    {
        // Suspending here hands control back to the event loop, which is what lets a caller see a
        // post still under way.
        co_await QCoro::sleepFor(std::chrono::milliseconds(40));
        co_return app::SwitchingHttpClient::demoAnswer(request);
    }
    void close() override { }
};

// Routes the backend client through the delayed transport. That transport answers from the demo
// itself, so the address in the config is not contacted.
void useSlowDemo()
{
    platform::backend::BackendConfig config;
    config.baseUrl = QUrl(QStringLiteral("https://demo.invalid"));
    config.publicKey = QStringLiteral("public-key");
    platform::backend::BackendClient::initialize(config, std::make_shared<SlowDemoTransport>());
}

int invoicePosts()
{
    return int(app::DemoStore::tables().rows("purchase_invoices").size());
}

} // namespace

class TestInvoicePosting : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { opstest::leaveDemo(); }

    void tolerance_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("tolerance");
        // The tolerance is 0.5% of the total's size, held between 1 and 50: 4,000 gives 20, 100
        // gives 0.5 and is raised to 1, 20,000 gives 100 and is lowered to 50. The sign is
        // ignored, so -4,000 also gives 20.
        QTest::newRow("100 raised to 1") << 100.0 << 1.0;
        QTest::newRow("4,000") << 4000.0 << 20.0;
        QTest::newRow("20,000 lowered to 50") << 20000.0 << 50.0;
        QTest::newRow("zero") << 0.0 << 1.0;
        QTest::newRow("negative total") << -4000.0 << 20.0;
    }
    void tolerance()
    {
        QFETCH(double, total);
        QFETCH(double, tolerance);
        QCOMPARE(app::invTolerance(total), tolerance);
    }

    void totalsCheck()
    {
        InvHeader h;
        h.subtotal = QStringLiteral("4000");
        h.tax = QStringLiteral("0");
        h.total = QStringLiteral("4000");
        // A lines sum off by exactly the tolerance (20) passes.
        QVERIFY(!app::invMismatchText(h, { invoiceTestLine("3980") }));
        // One unit further is 21 off and is reported. The message ends in a line break, unlike the
        // one for the total below.
        QCOMPARE(*app::invMismatchText(h, { invoiceTestLine("3979") }),
            QStringLiteral("Lines sum to 3979.00 but Subtotal is 4000.00.\n"));
        h.tax = QStringLiteral("560");
        // The lines now agree with the subtotal, so just the second check speaks: 4000 + 560 is
        // 560 away from the total.
        QCOMPARE(*app::invMismatchText(h, { invoiceTestLine("4000") }),
            QStringLiteral("Subtotal + Tax (4560.00) doesn't match Total (4000.00)."));
        // A grouped number is refused by name instead of counting 0.
        h.total = QStringLiteral("1,234.50");
        QCOMPARE(*app::invBadNumber(h, {}), QStringLiteral("1,234.50"));
        h.total = QStringLiteral("4560");
        // An empty amount is not a bad number, so a line may be left without a total.
        QVERIFY(!app::invBadNumber(h, { invoiceTestLine("") }));
    }

    void namesAndFields()
    {
        QCOMPARE(app::invSafeNumber(QStringLiteral("INV/2024 77")), QStringLiteral("INV_2024_77"));
        QCOMPARE(app::invSafeNumber(QStringLiteral("  ")), QStringLiteral("inv"));
        // Each of the six Arabic letters becomes its own underscore, without merging, while the
        // hyphen and the digit are kept.
        QCOMPARE(app::invSafeNumber(QStringLiteral("فاتورة-1")), QStringLiteral("______-1"));
        QCOMPARE(app::invSafeNumber(QString(90, QLatin1Char('9'))).size(), 40);
        // The path joins the time in milliseconds, the cleaned number and the extension; cleaning
        // turns the slash into an underscore, so it cannot add a folder level.
        QCOMPARE(app::invObjectPath(1765843200000, QStringLiteral("A/1"), QStringLiteral("jpg")),
            QStringLiteral("1765843200000_A_1.jpg"));
        QCOMPARE(app::invNumberField(Json(12)), QStringLiteral("12.0"));
        QCOMPARE(app::invNumberField(Json(2.5)), QStringLiteral("2.5"));
        // Zero and null both become empty text, so the form shows a blank field for them.
        QCOMPARE(app::invNumberField(Json(0)), QString());
        QCOMPARE(app::invNumberField(Json(nullptr)), QString());
        QVERIFY_THROWS_EXCEPTION(std::exception, app::invLineFromJson(Json { { "qty", "12" } }));
        QVERIFY_THROWS_EXCEPTION(std::exception, app::invLineFromJson(Json("line")));

        // A ticked line that was matched afterwards posts create_product false.
        InvLine ticked = invoiceTestLine("10");
        ticked.createProduct = true;
        ticked.productId = QStringLiteral("p1");
        InvLine plain = invoiceTestLine("10");
        const Json lines = app::invLinesJson({ ticked, plain });
        QCOMPARE(lines[0]["create_product"], Json(false));
        // An unmatched line sends product_id as an explicit null.
        QVERIFY(lines[1]["product_id"].is_null());
        QCOMPARE(lines[1]["create_product"], Json(false));
    }

    // The reading fills the form and posts nothing; the picture's type follows its bytes.
    void extractionFillsButNeverPosts()
    {
        opstest::enterDemo();
        QWidget window;
        window.resize(900, 800);
        platform::ui::markOverlayHost(&window);
        auto* screen = new app::InvoiceUploadScreen(&window);
        window.show();
        const int posted = invoicePosts();
        auto fake = std::make_shared<platform::pickers::FakePickers>();
        // The name says PNG while the bytes are JPEG, so the type checked below can only have come
        // from the content.
        fake->answers.append(
            platform::pickers::PickedFile { QStringLiteral("Scan.PNG"), invoiceTestImage("JPEG") });
        platform::pickers::setPickers(fake);
        testsupport::waitTask(screen->_pickAndExtract());
        // The pickers are shared by the whole process, so the real ones go back before the first
        // check that could return early and leave the fake in place.
        platform::pickers::setPickers(std::make_shared<platform::pickers::FileDialogPickers>());
        QVERIFY(screen->extracted());
        QCOMPARE(screen->pictureType(), QByteArray("image/jpeg"));
        QCOMPARE(screen->header().supplier, QStringLiteral("Nile Meats & Dairy"));
        QCOMPARE(int(screen->lines().size()), 5);
        QCOMPARE(screen->status(), QStringLiteral("5 lines extracted — review & match below"));
        QVERIFY(!screen->lines().front().productId); // matching is the user's
        QCOMPARE(invoicePosts(), posted);
        QVERIFY(screen->findChild<QPushButton*>(QStringLiteral("postButton"))->isVisible());
    }

    // Matched and created lines post once; a second tap during the post does nothing, and a
    // refused post keeps everything on screen with the reason.
    void postsOnceAndKeepsTheFormOnRefusal()
    {
        opstest::enterDemo();
        QWidget window;
        window.resize(900, 800);
        platform::ui::markOverlayHost(&window);
        auto* screen = new app::InvoiceUploadScreen(&window);
        window.show();
        testsupport::waitTask(screen->_extract(invoiceTestImage("PNG"), QStringLiteral("a.png")));
        QVERIFY(screen->extracted());
        QCOMPARE(screen->pictureType(), QByteArray("image/png"));
        // This is a copy of the table, so beef stays valid and keeps its old figures while the
        // post changes the store.
        const Rows products = app::DemoStore::tables().rows("global_products");
        const Json* beef = nullptr;
        for (const Json& p : products)
            if (app::rowText(p, "name") == QLatin1String("Beef Mince"))
                beef = &p;
        QVERIFY(beef);
        const double oldWac = app::rowNumber(*beef, "wac");
        // One line is matched and the last one is ticked for creation, which is why the post must
        // change one product's wac and add exactly one product.
        screen->_applyMatch(0, *beef);
        InvLine last = screen->lines().back();
        last.createProduct = true;
        screen->setLine(int(screen->lines().size()) - 1, last);
        int asked = 0;
        screen->confirmTotals = [&asked](QWidget*, const QString&) {
            ++asked;
            return true;
        };
        const int posted = invoicePosts();
        const std::size_t productCount = products.size();
        // Slowed down after the extraction, because just the post needs to be caught in flight.
        useSlowDemo();
        // The task is kept and not awaited: it runs up to its first suspension, so posting() is
        // already true on the next line and the second call meets a post in progress.
        auto first = screen->_post();
        QVERIFY(screen->posting());
        testsupport::waitTask(screen->_post()); // the second tap
        testsupport::waitTask(std::move(first));
        QCOMPARE(asked, 0); // the sample reconciles
        QCOMPARE(invoicePosts(), posted + 1);
        QCOMPARE(app::DemoStore::tables().rows("global_products").size(), productCount + 1);
        const Json& invoice = app::DemoStore::tables().rows("purchase_invoices").back();
        QCOMPARE(app::rowText(invoice, "source"), QStringLiteral("ocr"));
        // The stored path ends in the cleaned invoice number and an extension that fits the PNG
        // bytes. The same path is then used as the key to find the picture in storage.
        QVERIFY(app::rowText(invoice, "file_url").endsWith(QStringLiteral("_INV_2026_0147.png")));
        QVERIFY(app::DemoStore::storage().find("invoices", app::rowText(invoice, "file_url").toStdString()));
        for (const Json& p : app::DemoStore::tables().rows("global_products"))
            if (app::rowText(p, "name") == QLatin1String("Beef Mince"))
                QVERIFY(app::rowNumber(p, "wac") != oldWac);
        QVERIFY(platform::ui::SnackBar::current(&window)->text().startsWith(
            QStringLiteral("Posted: 5 lines, 1 new")));

        // The same invoice again is refused: the form and its matches stay.
        auto* again = new app::InvoiceUploadScreen(&window);
        testsupport::waitTask(again->_extract(invoiceTestImage("PNG"), QStringLiteral("a.png")));
        again->_applyMatch(0, *beef);
        testsupport::waitTask(again->_post());
        QVERIFY(again->status().startsWith(QStringLiteral("Error: ")));
        // The match made before the refused post must survive it, so the user can correct the form
        // without matching again.
        QVERIFY(again->lines().front().productId);
        QCOMPARE(invoicePosts(), posted + 1);

        // Totals that do not reconcile ask first; "Go Back" posts nothing.
        InvHeader h = again->header();
        h.total = QStringLiteral("10");
        again->setHeader(h);
        // Shares the counter with the first screen. It is still 0 at this point, so the 1 expected
        // below comes from this question alone.
        again->confirmTotals = [&asked](QWidget*, const QString&) {
            ++asked;
            return false;
        };
        testsupport::waitTask(again->_post());
        QCOMPARE(asked, 1);
        QCOMPARE(invoicePosts(), posted + 1);
    }
};

QUILLORA_TEST(TestInvoicePosting)
#include "test_invoice_posting.moc"
