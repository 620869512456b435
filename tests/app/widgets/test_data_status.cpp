/*
 * Tests the record of which figures failed to load and the banner that reports it. A DataStatus
 * collects failures by key, each with an error and a label; dataStatusMessage() turns the labels
 * into one sentence, and text() swaps a failed figure for a dash so that it cannot be mistaken for
 * a real zero. guard() ties this to loading code by running a task and recording a failure if it
 * throws. DataStatusBanner shows the sentence, but only picks up changes when refresh() is called.
 */
#include "app/app_state.h"
#include "app/widgets/data_status.h"
#include "platform/prefs/preference_store.h"
#include "tests/support/test_registry.h"

#include <QTest>
#include <qcorotask.h>
#include <stdexcept>

class TestDataStatus : public QObject {
    Q_OBJECT

private slots:
    void bannerText()
    {
        app::DataStatus s;
        // With no failures the message is empty.
        QCOMPARE(app::dataStatusMessage(s), QString());
        s.fail(QStringLiteral("branches"), QStringLiteral("timeout"), QStringLiteral("branch performance"));
        s.fail(QStringLiteral("staff"), QStringLiteral("500"), QStringLiteral("staff on shift"));
        QCOMPARE(app::dataStatusMessage(s),
                 QStringLiteral("Some figures could not be loaded (branch performance, staff on shift). They show as "
                                "\"—\", not 0."));
        // A shared label is named once; a repeated key keeps its place.
        s.fail(QStringLiteral("alerts"), QStringLiteral("x"), QStringLiteral("staff on shift"));
        // Failing "branches" again replaces its entry in place, so it stays first and the list has
        // three entries, not four.
        s.fail(QStringLiteral("branches"), QStringLiteral("x"), QStringLiteral("branch performance"));
        // The list keeps one label per failed key, so "staff on shift" is there twice, for staff
        // and for alerts. Only the message removes the repeat.
        QCOMPARE(s.failedLabels(),
                 (QStringList{"branch performance", "staff on shift", "staff on shift"}));
        QCOMPARE(app::dataStatusMessage(s),
                 QStringLiteral("Some figures could not be loaded (branch performance, staff on shift). They show as "
                                "\"—\", not 0."));
    }

    // Each figure is named in the interface language, and the Arabic list is joined by
    // the Arabic comma: the whole line reads in one language (the labels are Home's).
    void bannerTextInEachLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("English") << QStringLiteral("en")
                                 << QStringLiteral("Some figures could not be loaded (sales, reviews, approvals, branches, "
                                                   "alerts, attendance, branch performance, staff on shift). They show as "
                                                   "\"—\", not 0.");
        QTest::newRow("Arabic") << QStringLiteral("ar")
                                << QStringLiteral("تعذر تحميل بعض الأرقام (المبيعات، التقييمات، الموافقات، فروع، التنبيهات، "
                                                  "الحضور، أداء الفروع، الموظفون في الوردية). تظهر بالشكل «—» وليس 0.");
    }
    void bannerTextInEachLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, message);
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        // Set after the new store is installed and before the message is built, because labels are
        // translated when the message is made, not when fail() is called.
        app::AppState::instance().setLanguage(language);
        app::DataStatus s;
        for (const char* label : { "sales", "reviews", "approvals", "branches", "alerts", "attendance",
                 "branch performance", "staff on shift" })
            s.fail(QString::fromLatin1(label), QStringLiteral("timeout"), QString::fromLatin1(label));
        const QString shown = app::dataStatusMessage(s);
        // The language and store are put back before the comparison, since a failing QCOMPARE
        // returns at once and would leave Arabic switched on for later tests.
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        platform::setPrefs(nullptr);
        QCOMPARE(shown, message);
    }

    void textAndReset()
    {
        app::DataStatus s;
        QCOMPARE(s.text(QStringLiteral("sales"), QStringLiteral("EGP 5")), QStringLiteral("EGP 5"));
        s.fail(QStringLiteral("sales"), QStringLiteral("down"), QStringLiteral("MTD revenue"));
        QVERIFY(!s.ok(QStringLiteral("sales")));
        // The value passed in is ignored while its key is failed; after reset() the same call
        // returns it again.
        QCOMPARE(s.text(QStringLiteral("sales"), QStringLiteral("EGP 5")), QStringLiteral("—"));
        s.reset();
        QVERIFY(!s.hasFailures());
        QCOMPARE(s.text(QStringLiteral("sales"), QStringLiteral("EGP 5")), QStringLiteral("EGP 5"));
    }

    void guardReturnsFallback()
    {
        app::DataStatus s;
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is then stored in the task and surfaces when guard() awaits it, as with a real
        // failed load; without it the throw would escape from the call itself.
        std::function<QCoro::Task<int>()> failing = []() -> QCoro::Task<int> {
            throw std::runtime_error("boom");
            co_return 1;
        };
        std::function<QCoro::Task<int>()> fine = []() -> QCoro::Task<int> { co_return 7; };
        // The fallback -1 differs from the good result 7, so the two outcomes cannot be confused.
        // Only the failing call leaves a label behind.
        QCOMPARE(QCoro::waitFor(s.guard<int>(QStringLiteral("food"), failing, -1, QStringLiteral("Food cost"))), -1);
        QCOMPARE(QCoro::waitFor(s.guard<int>(QStringLiteral("sales"), fine, -1, QStringLiteral("Sales"))), 7);
        QCOMPARE(s.failedLabels(), QStringList{QStringLiteral("Food cost")});
        QVERIFY(s.ok(QStringLiteral("sales")));
    }

    void emptyBannerTakesNoSpace()
    {
        // Declared before the host, so it outlives the banner, which is destroyed with the host
        // and keeps reading this same object.
        app::DataStatus s;
        QWidget host;
        auto* l = new QVBoxLayout(&host);
        int retries = 0;
        auto* banner = new app::DataStatusBanner(s, [&] { ++retries; }, QMargins(0, 12, 0, 12), &host);
        l->addWidget(banner);
        host.show();
        // Hidden although its host is shown: a hidden widget gets no room in the layout, so its
        // 12-pixel margins leave no gap either.
        QVERIFY(!banner->isVisible());
        s.fail(QStringLiteral("sales"), QStringLiteral("x"), QStringLiteral("Sales"));
        // fail() does not notify the banner; refresh() is what makes it read the status and show
        // itself. The same holds after reset() below.
        banner->refresh();
        QVERIFY(banner->isVisible());
        QVERIFY(banner->message().startsWith(QStringLiteral("Some figures could not be loaded (Sales)")));
        banner->retryButton()->click();
        QCOMPARE(retries, 1);
        s.reset();
        banner->refresh();
        QVERIFY(!banner->isVisible());
    }
};

QUILLORA_TEST(TestDataStatus)
#include "test_data_status.moc"
