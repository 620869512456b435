/*
 * Exercises petty cash from the parsing helpers up to whole requests, approvals and receipts,
 * using the demo backend. init() gives each test fresh in-memory preferences, demo mode and a
 * scripted approval prompt; a test then builds the screen, waits for its load and calls the
 * screen's coroutines directly. Results are read back from the shared DemoStore tables and storage
 * as well as from the snack bar, so a message without the matching write, or a write without the
 * message, is noticed. Tests that need odd answers or failures put another transport in place
 * before they build the screen.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/petty_cash_screen.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/clock/clock.h"
#include "platform/launcher/launcher.h"
#include "platform/pickers/pickers.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/app/screens/home/demo_faults_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using app::Json;
using app::PettyCashScreen;
using app::PettyRequestSheet;

namespace {

// Gives an empty text when no snack bar is showing, so comparing with "" demands that there is
// none.
QString pettySnack(QWidget* w)
{
    auto* snack = platform::ui::SnackBar::current(w);
    return snack ? snack->text() : QString();
}

const app::Rows& pettyRows()
{
    return app::DemoStore::tables().rows("petty_cash");
}

// The pointer leads into the live demo table, so look the row up again after a call that may add
// rows or reload the table.
const Json* pettyRowById(const QString& id)
{
    for (const Json& r : pettyRows())
        if (app::rowText(r, "id") == id)
            return &r;
    return nullptr;
}

// Returns the first match, so a test that uses it needs a description no other row has.
const Json* pettyRowByDescription(const QString& description)
{
    for (const Json& r : pettyRows())
        if (app::rowText(r, "description") == description)
            return &r;
    return nullptr;
}

// Keeps the event loop running while it waits, which the load needs in order to finish; gives up
// after 5 seconds.
void pettyWaitLoaded(PettyCashScreen& s)
{
    QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
}

// The demo backend with `extra` JSON elements (rows of the wrong shape) added to every
// list of petty cash it answers.
class SpoiledPettyList final : public platform::http::HttpTransport {
public:
    explicit SpoiledPettyList(QByteArray extra)
        : _extra(std::move(extra))
    {
    }
    QCoro::Task<platform::http::HttpResponse> send(platform::http::HttpRequest request) override
    {
        // Worked out before the request is moved into send(), since its method and URL can't be
        // relied on afterwards.
        const bool list = request.method == "GET" && request.url.path().endsWith(QLatin1String("/petty_cash"));
        platform::http::HttpResponse r = co_await _demo->send(std::move(request));
        // Splices the extra elements in before the closing bracket. A body of "[]" has size 2 and
        // gets no comma, giving [7,"x",null]; a longer one gets a comma first, so the array stays
        // valid JSON.
        if (list && r.body.endsWith(']'))
            r.body.insert(r.body.size() - 1, (r.body.size() > 2 ? "," : "") + _extra);
        co_return r;
    }
    void close() override { }

private:
    // Real demo answers come from here, so the rows around the spoiled elements are the usual
    // ones.
    std::shared_ptr<platform::http::HttpTransport> _demo
        = std::make_shared<app::SwitchingHttpClient>(std::make_shared<testsupport::UnreachableTransport>());
    QByteArray _extra;
};

} // namespace

class TestPettyCash : public QObject {
    Q_OBJECT

    std::optional<QString> _answer;
    int _prompts = 0;

private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        // The role written by otherRolesSeeNoButtons() lives in this store and goes away with it.
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        _answer.reset();
        _prompts = 0;
        // Stands in for the approval dialog and answers at once. _answer is read at the time of
        // the call, so a test sets it before each _approve(); an empty optional means the prompt
        // was cancelled.
        PettyCashScreen::approvalPrompt() = [this](QWidget*, double, const QString&) {
            ++_prompts;
            return _answer;
        };
    }
    void cleanup()
    {
        // Demo mode ends first, while the backend and preferences it ran with are still installed;
        // the fakes are dropped after that.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(nullptr);
        platform::pickers::setPickers(nullptr);
        platform::launcher::setLauncher(nullptr);
    }

    // The first number in the line becomes the amount wherever it stands, and the other words,
    // joined by single spaces, become the reason.
    void quickEntry_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("hasAmount");
        QTest::addColumn<QString>("amountField");
        QTest::addColumn<QString>("reason");
        QTest::newRow("amount first") << "350 gas" << true << "350"
                                      << "gas";
        QTest::newRow("two words") << "1200 cleaning supplies" << true << "1200"
                                   << "cleaning supplies";
        QTest::newRow("amount last") << "gas 350" << true << "350"
                                     << "gas";
        // The comma is taken as grouping, so the amount is 1200.75 and rounds to 1201. The run of
        // spaces inside the reason shrinks to one.
        QTest::newRow("grouped, rounded to the pound") << "1,200.75 taxi to   airport" << true << "1201"
                                                       << "taxi to airport";
        // Only one number is taken out: 2 is the amount, and 350 stays behind as part of the
        // reason.
        QTest::newRow("first number wins") << "2 x 350 gas" << true << "2"
                                           << "x 350 gas";
        // With no words left over, the number itself serves as the reason, so the reason is not
        // empty.
        QTest::newRow("number only") << "350" << true << "350"
                                     << "350";
        QTest::newRow("words only") << "taxi" << false << ""
                                    << "taxi";
        // A word that looks like a number but can't be read gives no amount, and it is left out of
        // the reason too.
        QTest::newRow("unreadable number") << "1.2.3 parts" << false << ""
                                           << "parts";
        // These digits are not read as a number, so the whole line, digits included, stays as the
        // reason.
        QTest::newRow("arabic digits")
            << QString::fromUtf8("٣٥٠ بنزين") << false << "" << QString::fromUtf8("٣٥٠ بنزين");
        // Rounding half to even would give 12 here.
        QTest::newRow("half rounds up") << "12.5 tip" << true << "13"
                                        << "tip";
        // Past 2^53 (and past 2^63) no money field holds it: showed "-9223372036854775808".
        QTest::newRow("twenty nines") << "99999999999999999999 gas" << false << ""
                                      << "gas";
        // A double holds each whole number up to 2^53 exactly, so this one must come back digit
        // for digit, without an exponent.
        QTest::newRow("2^53 is still an amount") << "9007199254740992 gas" << true << "9007199254740992"
                                                 << "gas";
        QTest::newRow("empty") << "   " << false << ""
                               << "";
        QTest::newRow("largest whole amount") << "9007199254740992 gas" << true << "9007199254740992"
                                              << "gas";
        QTest::newRow("past what a money field holds") << "99999999999999999999 gas" << false << ""
                                                       << "gas";
    }
    void quickEntry()
    {
        QFETCH(QString, line);
        QFETCH(bool, hasAmount);
        QFETCH(QString, amountField);
        QFETCH(QString, reason);
        const app::PettyQuickEntry e = app::pettyParseQuickEntry(line);
        QCOMPARE(e.amount.has_value(), hasAmount);
        // The amount is compared as the text the field would show, and only when there is one; for
        // the other rows the amountField column is just a filler.
        if (hasAmount)
            QCOMPARE(app::pettyQuickAmountText(*e.amount), amountField);
        QCOMPARE(e.reason, reason);
    }

    void approvedAmount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("amount");
        // The request under test asks for 350, so an empty answer approves exactly that.
        QTest::newRow("empty keeps the request") << "" << true << 350.0;
        QTest::newRow("blanks keep the request") << "   " << true << 350.0;
        QTest::newRow("less than asked") << "300" << true << 300.0;
        // The requested amount is no upper limit: 400.5 is accepted against 350, and its fraction
        // is kept.
        QTest::newRow("more than asked") << "400.5" << true << 400.5;
        // Stricter than the quick line, which reads "1,200.75" as a number: here a comma refuses
        // the whole answer.
        QTest::newRow("thousands comma refused") << "1,200" << false << 0.0;
        QTest::newRow("zero refused") << "0" << false << 0.0;
        QTest::newRow("negative refused") << "-20" << false << 0.0;
        QTest::newRow("letters refused") << "abc" << false << 0.0;
    }
    void approvedAmount()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(double, amount);
        const std::optional<double> v = app::pettyApprovedAmount(typed, 350);
        QCOMPARE(v.has_value(), accepted);
        if (accepted)
            QCOMPARE(*v, amount);
        QCOMPARE(app::pettyPrefill(350), QStringLiteral("350"));
        QCOMPARE(app::pettyPrefill(350.5), QStringLiteral("350.5"));
        // Never a wrapped integer, and in plain digits the approver's field reads back.
        QCOMPARE(app::pettyPrefill(1e20), QStringLiteral("100000000000000000000"));
        // This value needs 17 significant digits; a format with fewer would lose the final half.
        QCOMPARE(app::pettyPrefill(1433333333333333.5), QStringLiteral("1433333333333333.5"));
        QVERIFY(app::parseTypedNumber(app::pettyPrefill(1433333333333333.5)));
    }

    void totalsAndNames()
    {
        // Pending is 700 + 540 = 1240 from two rows. Approved is 300 + 90 = 390: approved_amount
        // wins over amount where it is present, and amount is used where it is not. The row
        // without a status and the rejected one count in neither total.
        const app::Rows rows { Json { { "amount", 700 }, { "status", "pending" } },
            Json { { "amount", 540 }, { "status", "pending" } },
            Json { { "amount", 350 }, { "status", "approved" }, { "approved_amount", 300 } },
            Json { { "amount", 90 }, { "status", "approved" } }, Json { { "amount", 999 } },
            Json { { "amount", 50 }, { "status", "rejected" } } };
        const app::PettyTotals t = app::pettyTotalsOf(rows);
        QCOMPARE(t.pending, 1240.0);
        QCOMPARE(t.pendingCount, 2);
        QCOMPARE(t.approved, 390.0);
        // 1240 / 1000 = 1.24, shown with one decimal.
        QCOMPARE(app::pettyThousands(t.pending), QStringLiteral("EGP 1.2k"));
        QCOMPARE(app::pettyThousands(0), QStringLiteral("EGP 0.0k"));
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        const QString arabic = app::pettyThousands(t.pending);
        // The language source is shared by the whole process, so it is put back before the check:
        // a failing QVERIFY2 returns at once and would leave later tests in Arabic.
        app::setAppLanguageSource({});
        QVERIFY2(arabic.contains(QStringLiteral("ألف")) && arabic.contains(QStringLiteral("ج.م"))
                && !arabic.contains(QLatin1Char('k')),
            qPrintable(arabic));
        QCOMPARE(app::pettyReceiptObjectName(1700000000123, QStringLiteral("scan.jpg")),
            QStringLiteral("petty_cash_1700000000123_scan.jpg"));
        // Without a file name the tail falls back to receipt.jpg.
        QCOMPARE(app::pettyReceiptObjectName(5, {}), QStringLiteral("petty_cash_5_receipt.jpg"));
        // Folders, odd characters and long or made-up extensions never reach the name.
        QCOMPARE(app::cashSafeObjectTail(QStringLiteral("../../etc/my bill.jpeg"), QStringLiteral("x")),
            QStringLiteral("my_bill.jpeg"));
        // The unusable extension is dropped altogether, not folded into the name.
        QCOMPARE(app::cashSafeObjectTail(QStringLiteral("photo.backup-old"), QStringLiteral("x")),
            QStringLiteral("photo"));
        // Only the last dot survives as the start of the extension; earlier ones become
        // underscores.
        QCOMPARE(app::cashSafeObjectTail(QStringLiteral("a.b.png"), QStringLiteral("x")),
            QStringLiteral("a_b.png"));
    }

    // Elements of the answer that are no rows are not shown, and the screen says how
    // many could not be read instead of counting them away silently.
    void rowsOfTheWrongShapeAreCountedAndSaid()
    {
        platform::backend::BackendConfig config;
        config.baseUrl = QUrl(QStringLiteral("https://demo.invalid"));
        config.publicKey = QStringLiteral("public-key");
        // Replaces the client that init() set up while demo mode stays on. It has to happen before
        // the screen is built, so that the screen's first load already goes through the spoiled
        // list.
        platform::backend::BackendClient::initialize(config, std::make_shared<SpoiledPettyList>(R"(7,"x",null)"));
        PettyCashScreen s;
        pettyWaitLoaded(s);
        // One for each spliced element: the number, the text and the null.
        QCOMPARE(s.unreadRows(), 3);
        auto* note = s.findChild<platform::ui::TextBlock*>(QStringLiteral("unreadRows"));
        QVERIFY(note);
        QCOMPARE(note->text(), QStringLiteral("Some rows could not be read and are not shown: 3"));
        for (const Json& r : s.rows())
            QVERIFY(r.is_object());
    }

    // A long list is made as it is seen: the first cards at once, the rest as the
    // view is scrolled towards its end.
    void aLongListIsMadeAsItIsSeen()
    {
        app::Rows& rows = app::DemoStore::tables().ensure("petty_cash");
        // A copy, not a reference: the push_back calls below may move the table's storage, and a
        // reference to its first row would then dangle.
        const Json model = rows.front();
        for (int i = 0; i < 180; ++i) {
            Json row = model;
            row["id"] = "pc-long-" + std::to_string(i);
            row["status"] = "pending";
            rows.push_back(row);
        }
        PettyCashScreen s;
        // What counts as seen depends on the height of the view, so the screen gets a fixed size
        // and is shown before the cards are counted.
        s.resize(420, 800);
        s.show();
        pettyWaitLoaded(s);
        // Counts the cards that exist as widgets at this moment, by object name, whether or not
        // they are scrolled into view.
        const auto cards = [&] {
            int n = 0;
            for (QWidget* w : s.findChildren<QWidget*>())
                n += w->objectName().startsWith(QLatin1String("request_")) ? 1 : 0;
            return n;
        };
        const int pending = int(std::count_if(s.rows().begin(), s.rows().end(),
            [](const Json& r) { return app::rowText(r, "status") == QLatin1String("pending"); }));
        // More than the 180 added rows, as the demo data brings pending requests of its own; all
        // of them must have a card in the end.
        QVERIFY(pending > 180);
        QVERIFY2(cards() < 100, qPrintable(QString::number(cards())));
        QScrollArea* scroll = nullptr;
        // Looks for the list by behaviour: a visible scroll area that has something to scroll.
        for (QScrollArea* a : s.findChildren<QScrollArea*>())
            if (a->isVisible() && a->verticalScrollBar()->maximum() > 0)
                scroll = a;
        QVERIFY(scroll);
        // New cards make the content longer, so the maximum is read afresh in each round, and the
        // short wait lets the screen build the next batch. The limit of 200 rounds ends the loop
        // if cards stop coming.
        for (int i = 0; i < 200 && cards() < pending; ++i) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QTest::qWait(5);
        }
        QCOMPARE(cards(), pending);
    }

    void approveOnceThenAlreadyDecided()
    {
        PettyCashScreen s;
        s.resize(900, 800);
        s.show();
        pettyWaitLoaded(s);
        QVERIFY(s.canDecide());
        // A copy that keeps saying "pending" after the approval, which makes it the outdated card
        // for the second half of the test.
        Json pending;
        for (const Json& r : s.rows())
            if (app::rowText(r, "status") == QLatin1String("pending")) {
                pending = r;
                break;
            }
        QVERIFY(pending.is_object());
        const QString id = app::rowText(pending, "id");
        _answer = QStringLiteral("300");
        testsupport::waitTask(s._approve(pending));
        const Json* stored = pettyRowById(id);
        QVERIFY(stored);
        QCOMPARE(app::rowText(*stored, "status"), QStringLiteral("approved"));
        QCOMPARE(app::rowNumber(*stored, "approved_amount"), 300.0);
        QVERIFY(!app::rowText(*stored, "approved_at").isEmpty());

        // The same card tapped again from a list that is no longer current.
        _answer = QStringLiteral("200");
        testsupport::waitTask(s._approve(pending));
        QCOMPARE(pettySnack(&s), QStringLiteral("Already decided"));
        // Still 300 and not 200: the decision is checked against the stored row, not against the
        // status in the row passed in.
        QCOMPARE(app::rowNumber(*pettyRowById(id), "approved_amount"), 300.0);
        // Rejecting from the same outdated copy must not overturn the approval either.
        testsupport::waitTask(s._reject(pending));
        QCOMPARE(app::rowText(*pettyRowById(id), "status"), QStringLiteral("approved"));
    }

    void refusedApprovalWritesNothing()
    {
        PettyCashScreen s;
        s.resize(900, 800);
        s.show();
        pettyWaitLoaded(s);
        Json pending;
        for (const Json& r : s.rows())
            if (app::rowText(r, "status") == QLatin1String("pending"))
                pending = r;
        // The prompt's answer goes through the rule tested in approvedAmount(), where a thousands
        // comma is refused, so the row must stay pending and the snack bar must say why.
        _answer = QStringLiteral("1,200");
        testsupport::waitTask(s._approve(pending));
        QCOMPARE(app::rowText(*pettyRowById(app::rowText(pending, "id")), "status"), QStringLiteral("pending"));
        QVERIFY(pettySnack(&s).startsWith(QStringLiteral("Enter a valid approved amount")));
        _answer.reset(); // cancelled
        testsupport::waitTask(s._approve(pending));
        QCOMPARE(app::rowText(*pettyRowById(app::rowText(pending, "id")), "status"), QStringLiteral("pending"));
    }

    void otherRolesSeeNoButtons()
    {
        // The role takes effect only once loadLocal() has read it back from the preferences, and
        // both steps come before the screen is built.
        platform::prefs().setString(app::AppState::Keys::role, QStringLiteral("hr"));
        app::AppState::instance().loadLocal();
        PettyCashScreen s;
        s.resize(900, 800);
        s.show();
        pettyWaitLoaded(s);
        QVERIFY(!s.canDecide());
        QVERIFY(s.findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^approve_"))).isEmpty());
        // Deciding is tied to the role, but filing a request is not.
        QVERIFY(s.findChild<QPushButton*>(QStringLiteral("newRequest")));
    }

    void requestByQuickLineFromHeadOffice()
    {
        PettyCashScreen s;
        s.resize(900, 800);
        s.show();
        pettyWaitLoaded(s);
        const std::size_t before = pettyRows().size();
        PettyRequestSheet* sheet = s._newRequest();
        QVERIFY(sheet);
        QVERIFY(sheet->branchPicker()->count() > 1);
        // Sets up a branch that the later switch to Head Office must discard; the null branch_id
        // below proves that it did.
        sheet->branchPicker()->setCurrentIndex(1); // chosen, then the request moves to head office
        sheet->quickField()->setText(QStringLiteral("350 gas"));
        QCOMPARE(sheet->amountField()->text(), QStringLiteral("350"));
        QCOMPARE(sheet->descriptionField()->toPlainText(), QStringLiteral("gas"));
        // Text typed by hand does not survive the next change of the quick line, which fills the
        // description again.
        sheet->descriptionField()->setPlainText(QStringLiteral("by hand"));
        sheet->quickField()->setText(QStringLiteral("350 gas cylinder"));
        QCOMPARE(sheet->descriptionField()->toPlainText(), QStringLiteral("gas cylinder"));
        sheet->setDirection(QStringLiteral("Head Office"));
        sheet->setCategory(QStringLiteral("service"));
        // Two taps in a row file one request.
        auto first = sheet->submit();
        // Started before the first has been waited for, so the two submissions overlap; waiting
        // for them one by one would not test the double tap.
        auto second = sheet->submit();
        testsupport::waitTask(std::move(second));
        testsupport::waitTask(std::move(first));
        QCOMPARE(pettyRows().size(), before + 1);
        QVERIFY(pettyRowByDescription(QStringLiteral("gas cylinder")));
        const Json& row = *pettyRowByDescription(QStringLiteral("gas cylinder"));
        QCOMPARE(app::rowText(row, "status"), QStringLiteral("pending"));
        QCOMPARE(app::rowNumber(row, "amount"), 350.0);
        QCOMPARE(app::rowText(row, "description"), QStringLiteral("gas cylinder"));
        QCOMPARE(app::rowText(row, "direction"), QStringLiteral("Head Office"));
        QVERIFY(app::rowField(row, "branch_id").is_null());
        QCOMPARE(app::rowText(row, "category"), QStringLiteral("service"));
        QVERIFY(app::rowField(row, "receipt_path").is_null());
    }

    // A refused amount says why under the amount field (no snack bar over the button);
    // a missing description is the form's own message. The sheet keeps what was typed.
    void refusedRequestsKeepTheSheet_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("underField");
        QTest::addColumn<QString>("snack");
        // The quick line accepts grouping commas, but the amount field itself does not, and it
        // names the separator as the reason.
        QTest::newRow("grouped amount") << "1,250"
                                        << "gas"
                                        << "Use a point for decimals and no thousands separators"
                                        << "";
        QTest::newRow("letters") << "12abc"
                                 << "gas"
                                 << "Type digits and one decimal point only"
                                 << "";
        QTest::newRow("zero") << "0"
                              << "gas"
                              << "Enter a valid amount"
                              << "";
        // Blanks count as no description. The amount is fine here, so its field must show no
        // error.
        QTest::newRow("blank description") << "350"
                                           << "   "
                                           << ""
                                           << "Enter a description";
    }
    void refusedRequestsKeepTheSheet()
    {
        QFETCH(QString, amount);
        QFETCH(QString, description);
        QFETCH(QString, underField);
        QFETCH(QString, snack);
        PettyCashScreen s;
        s.resize(900, 800);
        s.show();
        pettyWaitLoaded(s);
        const std::size_t before = pettyRows().size();
        PettyRequestSheet* sheet = s._newRequest();
        sheet->amountField()->setText(amount);
        sheet->descriptionField()->setPlainText(description);
        testsupport::waitTask(sheet->submit());
        // Three things hold after a refusal: no row was written, the sheet is still open, and the
        // typed amount is unchanged.
        QCOMPARE(pettyRows().size(), before);
        QVERIFY(s.sheet());
        QCOMPARE(sheet->amountField()->text(), amount);
        QCOMPARE(sheet->amountBox()->error(), underField);
        QCOMPARE(pettySnack(sheet), snack);
    }

    void receiptUploadsUnderAGeneratedName()
    {
        auto pickers = std::make_shared<platform::pickers::FakePickers>();
        platform::pickers::setPickers(pickers);
        PettyCashScreen s;
        s.resize(900, 800);
        s.show();
        pettyWaitLoaded(s);
        PettyRequestSheet* sheet = s._newRequest();
        // The length is given explicitly: 4 + 4 + 4 = 12 bytes, the PNG signature followed by four
        // plain characters.
        QByteArray png("\x89PNG\r\n\x1a\n0000", 12);
        sheet->setPhoto(QByteArray("first"), QStringLiteral("first.jpg"));
        // A second photo replaces the first, so only scan.jpg may show up below. The folder part
        // of the name must not reach storage.
        sheet->setPhoto(png, QStringLiteral("../scan.jpg"));
        sheet->quickField()->setText(QStringLiteral("120 printer paper"));
        testsupport::waitTask(sheet->submit());
        QVERIFY(pettyRowByDescription(QStringLiteral("printer paper")));
        // The time in the object name can be predicted because init() pinned the clock; a running
        // one would differ by the time the sheet made its own name.
        const Json& row = *pettyRowByDescription(QStringLiteral("printer paper"));
        const QString expected = QStringLiteral("petty_cash_")
            + QString::number(platform::clock().nowUtc().toMSecsSinceEpoch()) + QStringLiteral("_scan.jpg");
        QCOMPARE(app::rowText(row, "receipt_path"), expected);
        // The path in the row is of use only if an object is stored under that same name.
        QVERIFY(app::DemoStore::storage().find("petty-cash-receipts", expected.toStdString()));
    }

    // The sheet closed while its photo uploads: the request is still written, or when
    // that fails the photo is taken back out of storage; the register says which.
    void closingDuringTheUploadFinishesOrUndoes_data()
    {
        QTest::addColumn<bool>("insertWorks");
        QTest::addColumn<QString>("said");
        QTest::newRow("request written") << true << "Request saved";
        QTest::newRow("request refused, photo removed") << false << "Could not save request: ";
    }
    void closingDuringTheUploadFinishesOrUndoes()
    {
        QFETCH(bool, insertWorks);
        QFETCH(QString, said);
        using Fault = testsupport::DemoFaults::Fault;
        // This replaces the backend from init(), so demo mode is entered again on the new one.
        std::shared_ptr<testsupport::DemoFaults> faults = testsupport::useFaultyDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        PettyCashScreen s;
        s.resize(900, 800);
        s.show();
        pettyWaitLoaded(s);
        PettyRequestSheet* sheet = s._newRequest();
        sheet->setPhoto(QByteArray("\x89PNG\r\n\x1a\n0000", 12), QStringLiteral("scan.png"));
        sheet->quickField()->setText(QStringLiteral("75 toner"));
        // The upload takes 150 ms and the sheet is deleted after about 20, which puts the deletion
        // in the middle of it.
        faults->add({ "POST", "/storage/v1/object/petty-cash-receipts", Fault::Delay, 150, 1 });
        // Only the insert is refused. The photo is already stored by then, so there is something
        // to take back out.
        if (!insertWorks)
            faults->add({ "POST", "/rest/v1/petty_cash", Fault::Refuse, 0, 1 });
        const std::string path = (QStringLiteral("petty_cash_")
            + QString::number(platform::clock().nowUtc().toMSecsSinceEpoch()) + QStringLiteral("_scan.png"))
                                     .toStdString();
        auto submit = sheet->submit();
        QTest::qWait(20);
        // From here on the submission has to finish without the sheet and its fields. The screen
        // outlives it and shows the outcome.
        delete sheet; // closed by the user during the upload
        testsupport::waitTask(std::move(submit));
        const Json* row = pettyRowByDescription(QStringLiteral("toner"));
        QCOMPARE(row != nullptr, insertWorks);
        if (row)
            QCOMPARE(app::rowText(*row, "receipt_path"), QString::fromStdString(path));
        // Row and photo stand or fall together: both exist, or neither does, so no photo is left
        // without a request.
        QCOMPARE(app::DemoStore::storage().find("petty-cash-receipts", path) != nullptr, insertWorks);
        QVERIFY2(pettySnack(&s).startsWith(said), qPrintable(pettySnack(&s)));
    }

    void receiptLinksOpenOnlyOverHttps()
    {
        auto launcher = std::make_shared<platform::launcher::RecordingLauncher>();
        platform::launcher::setLauncher(launcher);
        PettyCashScreen s;
        s.resize(900, 800);
        s.show();
        pettyWaitLoaded(s);
        // Borrows a receipt from the demo rows, so the file is one the demo storage can be asked
        // for.
        QString path;
        for (const Json& r : s.rows())
            if (!app::rowText(r, "receipt_path").isEmpty())
                path = app::rowText(r, "receipt_path");
        QVERIFY(!path.isEmpty());
        testsupport::waitTask(s._viewReceipt(path));
        QCOMPARE(launcher->opened.size(), 1);
        QCOMPARE(launcher->opened.front().scheme(), QStringLiteral("https"));
        // A path with no file behind it must end in a message. The count staying at 1 shows that
        // the launcher was not called again.
        testsupport::waitTask(s._viewReceipt(QStringLiteral("missing.png")));
        QCOMPARE(launcher->opened.size(), 1);
        QVERIFY(pettySnack(&s).startsWith(QStringLiteral("Could not open receipt: ")));
    }
};

QUILLORA_TEST(TestPettyCash)
#include "test_petty_cash.moc"
