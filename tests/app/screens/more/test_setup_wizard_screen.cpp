/*
 * Drives the setup wizard against a loopback HTTP server and checks the helpers that word the step
 * line and build the branch rows. Tests that finish the wizard create a WizardBackend first, which
 * points the shared BackendClient at its own server, then fill the screen, walk to the last page
 * and wait on _finish(). Results are read from the recorded requests, the finished signal and the
 * AppState singleton. AppState outlives a test, so tests that store names end with signOutClear().
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/more/setup_wizard_screen.h"
#include "app/utils/values.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using app::Json;
using app::SetupWizardScreen;

namespace {

// A backend whose branch inserts answer as scripted; every other call answers an empty
// list. Records what it was sent.
struct WizardBackend {
    testsupport::LoopbackHttpServer server;
    int failInserts = 0; // the next n inserts are refused
    WizardBackend()
    {
        // The handler captures this, so the struct must stay where it was built while the server
        // can call it. Tests declare it before the screen, so the screen is destroyed first.
        server.setHandler([this](const testsupport::RecordedRequest& r) {
            // The counter is tested last, so only a branch POST uses up a refusal. With
            // failInserts at 1 the first insert gets the 500 and a retry falls through to the 201
            // below.
            if (r.method == "POST" && r.path.endsWith(QLatin1String("/branches")) && failInserts > 0) {
                --failInserts;
                return testsupport::ScriptedResponse::json(
                    500, R"({"code":"XX000","message":"branches down"})");
            }
            if (r.method == "POST")
                return testsupport::ScriptedResponse::json(201, "[]");
            return testsupport::ScriptedResponse::json(200, "[]");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        // The session store starts from an empty optional, so no signed-in session is carried over
        // from another test.
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
    }
    // Uses the same method and path test as the handler and ignores the answer given, so a refused
    // insert is listed too.
    QList<testsupport::RecordedRequest> inserts() const
    {
        QList<testsupport::RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path.endsWith(QLatin1String("/branches")))
                out << r;
        return out;
    }
};

// Works from any page and does nothing on the last one. It relies on _next() raising the index at
// each call; a step that stayed put would loop without end.
void wizardToLastPage(SetupWizardScreen& w)
{
    while (w.index() < SetupWizardScreen::kPages - 1)
        w._next();
}

} // namespace

class TestSetupWizardScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }

    void headerFollowsThePage()
    {
        SetupWizardScreen w;
        QVERIFY(!w.backButton());
        QCOMPARE(app::wizardStepText(0), QStringLiteral("Step 1 of 5"));
        wizardToLastPage(w);
        QCOMPARE(w.pager()->currentIndex(), 4);
        QCOMPARE(w.findChild<platform::ui::TextBlock*>(QStringLiteral("wizardStep"))->text(),
            QStringLiteral("Step 5 of 5"));
        // Being on a page does not count as completing it: at index 4 four of five steps are done,
        // and 4 / 5 gives 80%.
        QCOMPARE(w.findChild<platform::ui::TextBlock*>(QStringLiteral("wizardPercent"))->text(),
            QStringLiteral("80% complete"));
        auto* bar = w.findChild<QProgressBar*>(QStringLiteral("wizardProgress"));
        // The cast avoids integer division, which would give 0, and dividing by the maximum keeps
        // the check independent of the bar's range.
        QCOMPARE(double(bar->value()) / bar->maximum(), 0.8);
        QCOMPARE(w.nextButton()->text(), QStringLiteral("Get Started"));
        QVERIFY(w.backButton());
    }

    void rowsSkipUnnamedEntries()
    {
        const Json rows = app::wizardBranchRows({ { QStringLiteral("Plaza"), QString() },
            { QString(), QStringLiteral("Maadi") }, { QStringLiteral(" "), QStringLiteral("Zamalek") } });
        // Three entries go in and two rows come out: the second has a location but an empty name,
        // and the name alone decides.
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows[0], (Json { { "name", "Plaza" }, { "location", "" }, { "is_active", true } }));
        QCOMPARE(rows[1]["name"], Json(" ")); // a name of blanks counts as typed
    }

    void removingACardKeepsTheOthers()
    {
        SetupWizardScreen w;
        // A new screen already holds one card, so two calls make three, with indexes 0 to 2.
        w.addBranch();
        w.addBranch();
        w.setBranch(0, QStringLiteral("A"), {});
        w.setBranch(1, QStringLiteral("B"), {});
        w.setBranch(2, QStringLiteral("C"), {});
        w.removeBranch(1);
        QCOMPARE(w.branches().size(), 2);
        QCOMPARE(w.branches()[1].name, QStringLiteral("C"));
        QStringList headings;
        // Hidden children are found too, so exactly two headings means the removed card has left
        // the widget tree by the time removeBranch() returns. The remaining cards are renumbered
        // by position.
        for (auto* t : w.findChildren<platform::ui::TextBlock*>(QStringLiteral("branchHeading")))
            headings << t->text();
        QCOMPARE(headings, (QStringList { QStringLiteral("Branch 1"), QStringLiteral("Branch 2") }));
    }

    void anEmptyRestaurantNameDoesNothing()
    {
        WizardBackend backend;
        SetupWizardScreen w;
        w.setBranch(0, QStringLiteral("Plaza"), {});
        wizardToLastPage(w);
        // The restaurant field is still empty, so the named branch alone is not enough to send
        // anything.
        testsupport::waitTask(w._finish());
        QVERIFY(backend.server.requests().isEmpty());
        QVERIFY(!w.saving());
        QVERIFY(!platform::ui::SnackBar::current(&w));
    }

    // All named branches go in one request; after a refused request a second "Get
    // Started" sends them again once, so nothing is stored twice.
    void branchesGoInOneRequestAndARetryDuplicatesNothing()
    {
        WizardBackend backend;
        backend.failInserts = 1;
        SetupWizardScreen w;
        w.restaurantField()->setText(QStringLiteral("Nile House"));
        w.ownerField()->setText(QStringLiteral("Mona"));
        w.addBranch();
        w.addBranch();
        w.setBranch(0, QStringLiteral("Plaza"), QStringLiteral("Maadi"));
        // A location without a name: this card must be missing from the request, leaving two rows
        // out of three cards.
        w.setBranch(1, QString(), QStringLiteral("nowhere"));
        w.setBranch(2, QStringLiteral("Marina"), QString());
        wizardToLastPage(w);
        // Taken as a snapshot because the singleton may already hold a name; the failed finish
        // must leave it as it was.
        const QString nameBefore = app::AppState::instance().restaurantName();
        QSignalSpy finished(&w, &SetupWizardScreen::finished);
        testsupport::waitTask(w._finish());
        QCOMPARE(finished.count(), 1);
        // The signal is emitted for a failed finish as well, with success as its first argument.
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(platform::ui::SnackBar::current(&w)->text().startsWith(QStringLiteral("Error: ")));
        QCOMPARE(app::AppState::instance().restaurantName(), nameBefore); // names not stored
        testsupport::waitTask(w._finish());
        QCOMPARE(finished.at(1).at(0).toBool(), true);
        const auto inserts = backend.inserts();
        // The refused attempt and the accepted one, each a single POST. Separate requests per
        // branch would raise this count.
        QCOMPARE(inserts.size(), 2);
        const Json body = Json::parse(inserts.last().body.toStdString());
        QCOMPARE(body.size(), std::size_t(2));
        QCOMPARE(body[0]["name"], Json("Plaza"));
        QCOMPARE(body[1]["name"], Json("Marina"));
        QCOMPARE(app::AppState::instance().restaurantName(), QStringLiteral("Nile House"));
        QCOMPARE(app::AppState::instance().ownerName(), QStringLiteral("Mona"));
        app::AppState::instance().signOutClear();
    }

    // A refused finish gives the button back in the language it was drawn in.
    void aRefusedFinishRestoresTheTranslatedLabel()
    {
        WizardBackend backend;
        backend.failInserts = 1;
        // Set before the screen is built, so the label read below is the Arabic one and a fallback
        // to English would show.
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        SetupWizardScreen w;
        w.restaurantField()->setText(QStringLiteral("Nile House"));
        w.setBranch(0, QStringLiteral("Plaza"), QStringLiteral("Maadi"));
        wizardToLastPage(w);
        const QString label = w.nextButton()->text();
        QCOMPARE(label, QStringLiteral("ابدأ الآن"));
        testsupport::waitTask(w._finish());
        QVERIFY(w.nextButton()->isEnabled());
        QCOMPARE(w.nextButton()->text(), label);
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        app::AppState::instance().signOutClear();
    }

    void withoutNamedBranchesNothingIsInserted()
    {
        WizardBackend backend;
        SetupWizardScreen w;
        w.restaurantField()->setText(QStringLiteral("Solo"));
        wizardToLastPage(w);
        testsupport::waitTask(w._finish());
        // The untouched first card has no name, so there are no rows to insert, yet the finish
        // still succeeds and stores the restaurant name.
        QVERIFY(backend.inserts().isEmpty());
        QCOMPARE(app::AppState::instance().restaurantName(), QStringLiteral("Solo"));
        app::AppState::instance().signOutClear();
    }

    // The point-of-sale key is a masked field and goes nowhere.
    void thePosKeyIsMaskedAndNeverSent()
    {
        WizardBackend backend;
        SetupWizardScreen w;
        // The key field does not exist until a provider is chosen, so the pointer is null here and
        // must be fetched again afterwards.
        QVERIFY(!w.apiKeyField());
        w.choosePos(QStringLiteral("Foodics"));
        QVERIFY(w.apiKeyField());
        QCOMPARE(w.apiKeyField()->echoMode(), QLineEdit::Password);
        w.apiKeyField()->setText(QStringLiteral("sk-secret-123"));
        w.restaurantField()->setText(QStringLiteral("Keyed"));
        // A named branch gives the finish something to send, so the search below has a request to
        // look through.
        w.setBranch(0, QStringLiteral("One"), {});
        wizardToLastPage(w);
        testsupport::waitTask(w._finish());
        for (const auto& r : backend.server.requests())
            QVERIFY(!r.body.contains("sk-secret-123") && !r.rawQuery.contains("sk-secret-123"));
        app::AppState::instance().signOutClear();
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this .cpp and
// not in a header.
QUILLORA_TEST(TestSetupWizardScreen)
#include "test_setup_wizard_screen.moc"
