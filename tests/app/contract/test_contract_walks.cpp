// Three screens walked in demo mode, through the strict demo, with every request they
// send listed: a payment run made, a branch's POS connection saved, a kitchen label
// made and printed. A name outside the backend's contract would be refused (4xx) and
// fail the walk; the list is printed so a run shows what each screen asks for.

#include "app/app_state.h"
#include "app/demo/demo_store.h"
#include "app/screens/accounting/payments_screen.h"
#include "app/screens/inventory/kitchen_label_screen.h"
#include "app/screens/more/pos_integration_screen.h"
#include "app/utils/values.h"
#include "platform/documents/document_output.h"
#include "platform/ui/bottom_sheet.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;

// Each case drives one screen through its own methods and widgets, while the observer set in
// init() notes every answered request. The verdict on those requests falls in cleanup(), so a case
// can pass its own checks and still fail there.
class TestContractWalks : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        _requests.clear();
        // The observer writes into this object's lists, and stays in place until
        // leaveDemoBackend() in cleanup().
        testsupport::useDemoBackend(
            [this](const platform::http::HttpRequest& r, int status, const QString& why) {
                // A request without a status (0) is listed with the reason in its place.
                _requests << QStringLiteral("%1 %2 %3 -> %4")
                                 .arg(QString::fromLatin1(r.method), r.url.path(),
                                     r.url.query(QUrl::FullyDecoded), status ? QString::number(status) : why);
                // Redirects (3xx) pass. A status of 0 is below 200, so a request that got no
                // answer counts as refused as well.
                if (status < 200 || status >= 400)
                    _refused << _requests.back();
            });
        // Entering the demo sends requests of its own. Both lists are emptied afterwards, so that
        // what is printed and judged comes from the screen alone.
        testsupport::waitTask(app::AppState::instance().enterDemo());
        _requests.clear();
        _refused.clear();
    }
    void cleanup()
    {
        // The list is printed and flushed before the check below, so it can be read for a failing
        // walk too.
        std::printf("%s: %d requests\n", QTest::currentTestFunction(), int(_requests.size()));
        for (const QString& r : std::as_const(_requests))
            std::printf("  %s\n", qPrintable(r));
        std::fflush(stdout);
        QVERIFY2(_refused.isEmpty(), qPrintable(_refused.join(QLatin1Char('\n'))));
        testsupport::leaveDemoBackend();
    }

    void paymentRun()
    {
        app::PaymentsScreen screen;
        screen.resize(800, 900);
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        const std::size_t runs = screen.runs().size();
        app::NewRunSheet* sheet = screen._openNewRunSheet();
        // The sheet is expected to delete itself after saving. The guarded pointer turns null at
        // that moment, where the plain one would be left dangling.
        QPointer<app::NewRunSheet> guard(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loading(), 8000);
        QVERIFY(!sheet->bills().empty());
        // Picks the first unpaid row offered, by its id, so that the run has a bill in it.
        sheet->toggle(app::rowText(sheet->bills().front(), "id"));
        testsupport::waitTask(sheet->_save());
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 4000);
        // The screen reloads after the save; both conditions are polled together, because the list
        // is only complete once loading has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading() && screen.runs().size() == runs + 1, 8000);
    }

    void posConfiguration()
    {
        app::PosIntegrationScreen screen;
        screen.resize(900, 900);
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        QVERIFY(!screen.branches().empty());
        // A copy, not a reference: saving makes the screen load again, and the branch's id is
        // still needed after that.
        const Json branch = screen.branches().front();
        auto* sheet = screen._configureBranch(branch, QStringLiteral("custom"));
        sheet->findChild<QLineEdit*>(QStringLiteral("endpointField"))
            ->setText(QStringLiteral("https://pos.example/api"));
        sheet->findChild<QLineEdit*>(QStringLiteral("keyField"))->setText(QStringLiteral("key-1"));
        // The spy is connected before the click, so a signal sent during the click itself is
        // counted.
        QSignalSpy saved(&screen, &app::PosIntegrationScreen::saved);
        sheet->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(saved.count() >= 1, 5000);
        // The saved signal alone does not show that the connection was kept; it must also be found
        // under the branch once the screen has loaded again.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading() && screen.configOf(app::rowText(branch, "id")), 5000);
    }

    void kitchenLabel()
    {
        // Stands in for the real print path and reports success, so no print dialog can hold up
        // the run.
        platform::documents::setPrintHandler(
            [](QWidget*, const QByteArray&, const QString&) { return true; });
        app::KitchenLabelScreen screen;
        screen.show();
        screen.nameField()->setText(QStringLiteral("Chicken Stock"));
        const std::size_t before = app::DemoStore::tables().rows("kitchen_labels").size();
        testsupport::waitTask(screen._generate());
        // The label is stored when it is generated, before any printing.
        QCOMPARE(app::DemoStore::tables().rows("kitchen_labels").size(), before + 1);
        QVERIFY(testsupport::waitTask(screen._printLabel()));
        testsupport::waitTask(screen._loadRecent());
        // The handler is not tied to the screen, so an empty one is set for the cases that follow.
        platform::documents::setPrintHandler({});
    }

private:
    QStringList _requests, _refused;
};

QUILLORA_TEST(TestContractWalks)
#include "test_contract_walks.moc"
