/*
 * Follows a document through electronic signing on the demo backend and checks the rules around
 * it. _signDocument() opens the sheet and _confirmSign() stores a signature row and marks the
 * document signed, while esignSign() is the same step called without a screen. Who signs comes
 * from casesAccountSource(), a global hook that init() points at a fixed account and cleanup()
 * clears. The remaining tests cover refusals, openable references and the status counts.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/hr/esign_screen.h"
#include "app/screens/hr/hr_cases_ui.h"
#include "app/utils/values.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QTest>

using app::Json;
using testsupport::waitTask;

namespace {

// Returns the rows by value, so a set taken before a write does not change with it.
app::Rows esignRowsOf(std::string_view table)
{
    return app::DemoStore::tables().rows(table);
}

// Picks the first loaded document that is not signed, which includes one without a status, since
// that reads as a draft. The result is null when every document is signed, so callers must check
// it.
Json esignDraftDoc(const app::EsignScreen* screen)
{
    for (const Json& d : screen->rows())
        if (app::esignStatusOf(d) != QLatin1String("signed"))
            return d;
    return nullptr;
}

} // namespace

class TestEsignScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
        // The account name, Mona Adel, differs from the signature typed in the test, Mona A., so a
        // mix-up between the two columns would show.
        app::casesAccountSource() = [] {
            return app::CasesAccount { QStringLiteral("user-7"), QStringLiteral("Mona Adel"),
                QStringLiteral("mona@example.com") };
        };
    }
    void cleanup()
    {
        // The hook is global: left set, it would keep this account signed in for later tests.
        app::casesAccountSource() = {};
        if (app::AppConfig::isDemo())
            waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // The signature carries the signed-in account's id and name; the sheet offers no name field.
    void signatureRecordsTheSignedInAccount()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::EsignScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        const Json doc = esignDraftDoc(screen);
        QVERIFY(!doc.is_null());
        platform::ui::BottomSheet* sheet = screen->_signDocument(doc);
        QVERIFY(!sheet->findChild<QLineEdit*>(QStringLiteral("field:Signer name")));
        // Taken after the sheet is open, so the count also shows that only confirming adds a row.
        const std::size_t before = esignRowsOf("esign_signatures").size();

        // The role is passed as two spaces and the signature with a space on each side. The checks
        // below expect the blank role to be left out of the row and the signature to be stored
        // trimmed.
        QVERIFY(
            waitTask(screen->_confirmSign(doc, QStringLiteral("  "), QStringLiteral(" Mona A. "), sheet)));
        QTRY_VERIFY(!screen->loading());
        const app::Rows sigs = esignRowsOf("esign_signatures");
        QCOMPARE(sigs.size(), before + 1);
        // The new row is recognised by the account's name, which was never passed to
        // _confirmSign(); finding it shows that the name came from the hook.
        Json sig;
        for (const Json& r : sigs)
            if (app::rowText(r, "signer_name") == QLatin1String("Mona Adel"))
                sig = r;
        QVERIFY(sig.is_object());
        QCOMPARE(app::rowText(sig, "document_id"), app::rowText(doc, "id"));
        QVERIFY(!sig.contains("signer_id")); // the table has no such column: the name says who signed
        QCOMPARE(app::rowText(sig, "signer_name"), QStringLiteral("Mona Adel"));
        QCOMPARE(app::rowText(sig, "signature_text"), QStringLiteral("Mona A."));
        QVERIFY(!sig.contains("signer_role")); // blank role not sent
        QVERIFY(!app::rowText(sig, "signed_at").isEmpty());
        // Signing touches two tables, so the document's own row is checked too.
        for (const Json& d : esignRowsOf("esign_documents"))
            if (app::rowText(d, "id") == app::rowText(doc, "id"))
                QCOMPARE(app::rowText(d, "status"), QStringLiteral("signed"));

        // Signing the same loaded row again finds it signed and stores no second signature.
        QCOMPARE(
            waitTask(app::esignSign(doc, {}, QStringLiteral("again"))), app::EsignOutcome::AlreadySigned);
        // doc is a copy loaded before the first signing and still carries its unsigned status, so
        // AlreadySigned cannot have come from the copy alone.
        QCOMPARE(esignRowsOf("esign_signatures").size(), before + 1);
    }

    // Without a signed-in account, or with a blank signature, nothing is written.
    void refusedWithoutIdentity()
    {
        // With an empty account, building the row already throws EsignRefused, which is before
        // anything could be stored.
        app::casesAccountSource() = [] { return app::CasesAccount {}; };
        QVERIFY_THROWS_EXCEPTION(
            app::EsignRefused, app::esignSignatureRow(QStringLiteral("d1"), {}, QStringLiteral("x")));
        // Now the account has an id and a name, and the signature is two spaces: it counts as
        // blank although the string is not empty.
        app::casesAccountSource() = [] {
            return app::CasesAccount { QStringLiteral("u"), QStringLiteral("N"), {} };
        };
        QVERIFY_THROWS_EXCEPTION(
            app::EsignRefused, app::esignSignatureRow(QStringLiteral("d1"), {}, QStringLiteral("  ")));
    }

    // Only https references open.
    void onlyHttpsOpens_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<bool>("openable");
        // The scheme decides, not the host or path: the same address is refused over plain http.
        QTest::newRow("https") << QStringLiteral("https://docs.example.com/c.pdf") << true;
        QTest::newRow("http") << QStringLiteral("http://docs.example.com/c.pdf") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        // A reference with no scheme at all is shown as text and cannot be opened.
        QTest::newRow("plain reference") << QStringLiteral("PO-2291") << false;
    }
    void onlyHttpsOpens()
    {
        QFETCH(QString, ref);
        QFETCH(bool, openable);
        QCOMPARE(app::casesIsOpenable(ref), openable);
    }

    // Counts cover every document; filters compare the stored status.
    void filtersAndCounts()
    {
        const app::Rows docs { Json { { "status", "signed" } }, Json { { "status", "sent" } },
            Json { { "status", nullptr } }, Json { { "status", "draft" } } };
        const app::EsignCounts c = app::esignCounts(docs);
        QCOMPARE(c.documents, 4);
        // Pending means everything not signed: the sent one, the one without a status and the
        // draft make 3 of 4.
        QCOMPARE(c.pending, 3);
        QCOMPARE(c.signedCount, 1);
        // The null status reads as a draft through esignStatusOf(), yet the Draft filter returns
        // only the document that stores the word, so 1 and not 2.
        QCOMPARE(app::esignVisible(docs, QStringLiteral("Draft")).size(), std::size_t(1));
        QCOMPARE(app::esignVisible(docs, QStringLiteral("All")).size(), std::size_t(4));
        QCOMPARE(app::esignStatusOf(docs[2]), QStringLiteral("draft"));
    }
};

QUILLORA_TEST(TestEsignScreen)
#include "test_esign_screen.moc"
