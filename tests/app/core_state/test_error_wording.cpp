/*
 * Pins the sentences a user reads when something fails, from the raw failure to the finished line
 * in English or Arabic. Some tests build FailureFacts by hand to fix the order of the wording
 * rules; others throw the real backend, network and multi-step exceptions through friendlyError(),
 * failureLine() and failureOwnText(). Tables pair a case number with the expected text, and a
 * switch in the test turns that number into an exception, so both must keep the same order.
 * Preview mode and the interface language are shared application state, so the tests that change
 * them set them back before comparing.
 */
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/write_steps.h"
#include "app/demo/switching_http_client.h"
#include "app/l10n/translations.h"
#include "app/state/preview_write_lock.h"
#include "platform/backend/backend_client.h"
#include "platform/http/http_transport.h"
#include "platform/http/network_transport.h"
#include "tests/support/wait_task.h"
#include "tests/support/test_registry.h"

#include <QTest>
#include <stdexcept>

using app::FailureFacts;
using app::Json;
using Kind = app::FailureFacts::Kind;

// Registers Kind with Qt's meta type system, through which the data table in rules_data() stores
// it and QFETCH in rules() reads it back.
Q_DECLARE_METATYPE(Kind)

namespace {
// Puts the same string in text and message, so the rows of rules_data() do not show which of the
// two a rule reads. Without a details argument the facts carry a JSON null.
FailureFacts facts(Kind kind, const QString& text, const QString& code = {}, Json details = nullptr)
{
    FailureFacts f;
    f.kind = kind;
    f.text = text;
    f.message = text;
    f.code = code;
    f.details = std::move(details);
    return f;
}
} // namespace

class TestErrorWording : public QObject {
    Q_OBJECT
private slots:
    // The rows fix the precedence of the rules as well as their wording: several failures match
    // more than one rule, and the expected text shows which rule wins.
    void rules_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        // Held as raw JSON and parsed in rules(). The cells need an explicit QByteArray, because
        // Qt Test stores a bare string literal as a QString, which would not match this column's
        // type.
        QTest::addColumn<QByteArray>("details");
        QTest::addColumn<QString>("expected");
        const QString offline = QStringLiteral("No internet connection. Check your network and try again.");
        const QString denied = QStringLiteral("You don't have permission to do that.");
        const QString preview = QStringLiteral("Preview mode is read-only. Exit View-As to make changes.");
        const QString serverFailed = QStringLiteral("The server could not complete that request.");

        QTest::newRow("no answer") << Kind::network << "Connection timed out" << "" << QByteArray("null") << offline;
        // The kind says sign-in, but the text tells of a failed host lookup, so the network rule
        // comes before the auth wording. Otherwise the raw lookup message would be shown, as
        // "Email not confirmed" is below.
        QTest::newRow("host lookup during sign-in") << Kind::auth << "Failed host lookup: 'x.example'" << "" << QByteArray("null") << offline;
        // Network text also beats the database code: 42501 alone would give the permission
        // sentence.
        QTest::newRow("database with a network cause") << Kind::database << "Network is unreachable" << "42501" << QByteArray("null") << offline;
        QTest::newRow("plain connection refused") << Kind::other << "Connection refused" << "" << QByteArray("null") << offline;
        QTest::newRow("wrong password") << Kind::auth << "Invalid login credentials" << "" << QByteArray("null") << "Wrong email or password.";
        QTest::newRow("other auth failure word for word") << Kind::auth << "Email not confirmed" << "" << QByteArray("null") << "Email not confirmed";
        QTest::newRow("auth carrying the preview refusal stays auth") << Kind::auth << preview << "" << QByteArray("null") << preview;
        // Same code as the "permission code" row, yet another sentence: the preview text has to be
        // recognised before the code is looked at, or the user would be told about missing
        // permission.
        QTest::newRow("preview refusal from the database") << Kind::database << preview << "42501" << QByteArray("null") << preview;
        // The refusal also wins over the error text in the details, so "x" is not shown.
        QTest::newRow("preview refusal from a function") << Kind::function << preview << "" << QByteArray(R"({"error":"x"})") << preview;
        QTest::newRow("preview refusal as plain text") << Kind::other << "Exception: " + preview << "" << QByteArray("null") << preview;
        QTest::newRow("permission code") << Kind::database << "denied" << "42501" << QByteArray("null") << denied;
        // The code here is not 42501, so the permission sentence has to come from the words
        // "row-level security" in the message.
        QTest::newRow("row-level security") << Kind::database << "new row violates row-level security policy" << "P0001" << QByteArray("null") << denied;
        QTest::newRow("duplicate") << Kind::database << "duplicate key value" << "23505" << QByteArray("null") << "That record already exists.";
        QTest::newRow("other database failure") << Kind::database << "value too long" << "22001" << QByteArray("null") << "Could not save: value too long";
        QTest::newRow("storage") << Kind::storage << "The resource already exists" << "" << QByteArray("null") << "Could not upload the file: The resource already exists";
        QTest::newRow("function error text") << Kind::function << "x" << "" << QByteArray(R"({"error":"No SMS balance"})") << "No SMS balance";
        // A value that is not a string is written out as JSON text, so the number 42 reads "42".
        QTest::newRow("function error not text") << Kind::function << "x" << "" << QByteArray(R"({"error":42})") << "42";
        // A null error counts as no error text. Written out like the number above, it would show
        // the user the word "null".
        QTest::newRow("function null error") << Kind::function << "x" << "" << QByteArray(R"({"error":null})") << serverFailed;
        QTest::newRow("function map without error") << Kind::function << "x" << "" << QByteArray(R"({"ok":false})") << serverFailed;
        // The details are a JSON string, not an object, so there is no error field to look up; the
        // body's own words are not shown and the general sentence is used.
        QTest::newRow("function plain text answer") << Kind::function << "x" << "" << QByteArray(R"("Internal Server Error")") << serverFailed;
        QTest::newRow("plain failure") << Kind::other << "Exception: Pick a branch first" << "" << QByteArray("null") << "Pick a branch first";
        // One prefix is removed, not every occurrence: "Exception: Exception: x" keeps its second
        // one.
        QTest::newRow("only the first Exception: goes") << Kind::other << "Exception: Exception: x" << "" << QByteArray("null") << "Exception: x";
    }
    void rules()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QByteArray, details);
        QFETCH(QString, expected);
        // Details go through the JSON parser, so each cell must be valid JSON: "null" gives a JSON
        // null, and a plain text answer needs its own quotes inside the cell.
        QCOMPARE(app::friendlyError(facts(kind, text, code, Json::parse(details.toStdString()))), expected);
    }

    void backendFailuresAreToldApart_data()
    {
        // Case number for the switch in the test below. The last row, 7, is taken by the default
        // branch, so a new row without its own case would silently test that FunctionError
        // instead.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("expected");
        QTest::newRow("auth credentials") << 0 << "Wrong email or password.";
        QTest::newRow("auth other") << 1 << "Token has expired or is invalid";
        QTest::newRow("database permission") << 2 << "You don't have permission to do that.";
        QTest::newRow("database duplicate") << 3 << "That record already exists.";
        QTest::newRow("database other") << 4 << "Could not save: null value in column \"name\"";
        QTest::newRow("storage") << 5 << "Could not upload the file: Payload too large";
        QTest::newRow("function with error") << 6 << "Wallet empty";
        QTest::newRow("function text body") << 7 << "The server could not complete that request.";
    }
    void backendFailuresAreToldApart()
    {
        using namespace platform::backend;
        QFETCH(int, which);
        QFETCH(QString, expected);
        std::exception_ptr e;
        switch (which) {
        case 0: e = std::make_exception_ptr(AuthError(QStringLiteral("Invalid login credentials"), 400)); break;
        case 1: e = std::make_exception_ptr(AuthError(QStringLiteral("Token has expired or is invalid"), 401)); break;
        // DatabaseError takes the code first and the message second, while AuthError and
        // StorageError start with the message. Both arguments are strings, so swapping them would
        // still compile.
        case 2: e = std::make_exception_ptr(DatabaseError(QStringLiteral("42501"), QStringLiteral("permission denied for table x"))); break;
        case 3: e = std::make_exception_ptr(DatabaseError(QStringLiteral("23505"), QStringLiteral("duplicate key"))); break;
        case 4: e = std::make_exception_ptr(DatabaseError(QStringLiteral("23502"), QStringLiteral("null value in column \"name\""))); break;
        case 5: e = std::make_exception_ptr(StorageError(QStringLiteral("Payload too large"), 413)); break;
        case 6: e = std::make_exception_ptr(FunctionError(400, "Bad Request", Json{{"error", "Wallet empty"}})); break;
        // A JSON string as the body, not an object with an error field, so "boom" must not reach
        // the user.
        default: e = std::make_exception_ptr(FunctionError(500, "Internal Server Error", Json("boom"))); break;
        }
        QCOMPARE(app::friendlyError(e), expected);
    }

    void aWriteRefusedDuringPreviewReadsAsTheRefusal()
    {
        // The real road: the switching client refuses, the backend client raises its
        // database failure, the wording names the preview.
        platform::backend::BackendConfig config;
        // Nothing is expected to answer here. If the write got past the switching client and the
        // connection was refused, the wording would be the offline sentence and the comparison at
        // the end would fail.
        config.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        platform::backend::BackendClient client(config,
            std::make_shared<app::SwitchingHttpClient>(std::make_shared<platform::http::NetworkTransport>()));
        app::setPreviewActive(true);
        // Stays empty if the write is not refused, so a missing exception also fails the
        // comparison.
        QString wording;
        try {
            testsupport::waitTask(client.from(QStringLiteral("employees")).update(Json{{"name", "x"}}).eq(QStringLiteral("id"), 1).execute());
        } catch (...) {
            wording = app::friendlyError(std::current_exception());
        }
        // Switched off before QCOMPARE, because a failing QCOMPARE returns from the function at
        // once and would leave preview mode on for the tests that follow. Catching everything
        // above makes sure this line is reached.
        app::setPreviewActive(false);
        QCOMPARE(wording, QStringLiteral("Preview mode is read-only. Exit View-As to make changes."));
    }

    // A request without a whole answer: a time-out is worded as one, never as "no
    // internet"; a write whose answer was lost says its outcome is unknown, and an
    // insert (whose repeat the backend ignores) that a retry will not save it twice.
    // Every wording has its Arabic row.
    void lostAnswersAreWordedHonestly_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("expected");
        const QString lateWrite = QStringLiteral("The server did not answer in time, so it is not known whether this "
                                                 "went through. Check before trying again.");
        const QString insertLate = QStringLiteral("The server did not answer in time, so it is not known whether "
                                                  "this was saved. Trying again will not save it twice.");
        const QString insertCut = QStringLiteral("The server's answer was cut off or could not be read, so it is not "
                                                 "known whether this was saved. Trying again will not save it twice.");
        // This row and the next use the same time-out and differ only in the HTTP method: GET
        // changes nothing and may simply be repeated, while POST may already have taken effect.
        QTest::newRow("a read timed out") << 0 << "The server did not answer in time. Try again in a moment.";
        QTest::newRow("a write timed out") << 1 << lateWrite;
        QTest::newRow("a write's answer cut off")
            << 2 << "The server's answer was cut off, so it is not known whether this went through. Check before trying again.";
        // The connection was refused before the request left, so the outcome is known even for a
        // POST: nothing was saved, and the plain offline sentence is right.
        QTest::newRow("a write never sent") << 3 << "No internet connection. Check your network and try again.";
        QTest::newRow("an insert timed out") << 4 << insertLate;
        QTest::newRow("an insert's answer cut off") << 5 << insertCut;
        QTest::newRow("an insert's answer unreadable") << 6 << insertCut;
        QTest::newRow("a delete's answer cut off")
            << 7 << "The server's answer was cut off, so it is not known whether this went through. Check before trying again.";
        // The wording of the wrapped time-out comes first, then the note about the steps. The note
        // is handed over without a leading space, so the space expected here has to be added when
        // the two are joined.
        QTest::newRow("a multi-step write stopped on a lost answer")
            << 8 << lateWrite + QStringLiteral(" Not known: whether the request's status was saved.");
    }
    void lostAnswersAreWordedHonestly()
    {
        using platform::backend::InsertOutcomeUnknown;
        using platform::http::NetworkError;
        using Stage = NetworkError::Stage;
        QFETCH(int, which);
        QFETCH(QString, expected);
        std::exception_ptr e;
        switch (which) {
        case 0: e = std::make_exception_ptr(NetworkError(QStringLiteral("Operation timed out"), Stage::TimedOut, "GET")); break;
        case 1: e = std::make_exception_ptr(NetworkError(QStringLiteral("Operation timed out"), Stage::TimedOut, "POST")); break;
        case 2: e = std::make_exception_ptr(NetworkError(QStringLiteral("closed"), Stage::AnswerCut, "PATCH")); break;
        case 3: e = std::make_exception_ptr(NetworkError(QStringLiteral("Connection refused"), Stage::NotSent, "POST")); break;
        case 4: e = std::make_exception_ptr(InsertOutcomeUnknown(InsertOutcomeUnknown::Cause::TimedOut)); break;
        case 5: e = std::make_exception_ptr(InsertOutcomeUnknown(InsertOutcomeUnknown::Cause::AnswerCut)); break;
        case 6: e = std::make_exception_ptr(InsertOutcomeUnknown(InsertOutcomeUnknown::Cause::Unreadable)); break;
        case 7: e = std::make_exception_ptr(NetworkError(QStringLiteral("closed"), Stage::AnswerCut, "DELETE")); break;
        default:
            // Wraps the failure that stopped the steps, a timed-out PATCH, together with a note on
            // what is not known. The inner exception decides the first sentence, so it must match
            // the "write timed out" wording.
            e = std::make_exception_ptr(app::WriteStepsUnknown(
                std::make_exception_ptr(NetworkError(QStringLiteral("Operation timed out"), Stage::TimedOut, "PATCH")),
                QStringLiteral("Not known: whether the request's status was saved.")));
            break;
        }
        const QString wording = app::friendlyError(e);
        QCOMPARE(wording, expected);
        // Getting back something other than the input shows that a translation was found. Row 8 is
        // left out because its wording is two texts joined, not one sentence of its own.
        if (which != 8)
            QVERIFY2(app::trL(wording, true) != wording, qPrintable(wording));
        // A write's own text is never the transport's wording ("closed", "Operation timed
        // out") when its answer was lost: the screens that show the own text say the same.
        if (which != 0 && which != 3)
            QCOMPARE(app::failureOwnText(e), wording);
    }

    // The whole snack text of a failed load, failure kind by language: the lead and the
    // reason both in the interface language; in Arabic no English word is left, also
    // where the English reason is the backend's own words.
    void failureLineSpeaksTheInterfaceLanguage_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        const QString en = QStringLiteral("Could not load branches: ");
        const QString ar = QStringLiteral("تعذر تحميل الفروع: ");
        // One failure with its reason in both languages, without the lead. Its position in the
        // array is its case number in the switch of the test, so an entry added in the middle
        // means renumbering the cases after it.
        struct Case {
            const char* name;
            const char* english;
            const char* arabic;
        };
        const Case cases[] = {
            { "offline", "No internet connection. Check your network and try again.",
                "لا يوجد اتصال بالإنترنت. تحقق من الشبكة وحاول مرة أخرى." },
            { "time-out", "The server did not answer in time. Try again in a moment.",
                "لم يستجب الخادم في الوقت المحدد. حاول مرة أخرى بعد قليل." },
            { "auth, wrong password", "Wrong email or password.", "البريد الإلكتروني أو كلمة المرور غير صحيحة." },
            { "auth, its own message", "Token has expired or is invalid", "رفضت خدمة تسجيل الدخول هذا الطلب." },
            { "permission", "You don't have permission to do that.", "ليس لديك صلاحية للقيام بذلك." },
            { "duplicate", "That record already exists.", "هذا السجل موجود بالفعل." },
            { "database, its own message", "Could not save: value too long for type character varying(40)",
                "تعذر الحفظ: رفض الخادم هذا التغيير." },
            { "storage", "Could not upload the file: Payload too large", "تعذر رفع الملف: رفض الخادم الملف." },
            { "edge function, its error text", "No SMS balance", "تعذر على الخادم إتمام هذا الطلب." },
            { "edge function, no error text", "The server could not complete that request.",
                "تعذر على الخادم إتمام هذا الطلب." },
            { "unknown-outcome write",
                "The server did not answer in time, so it is not known whether this went through. Check before trying again.",
                "لم يستجب الخادم في الوقت المحدد، لذا لا يُعرف إن كانت العملية قد تمت. تحقق قبل إعادة المحاولة." },
            { "unknown-outcome insert",
                "The server did not answer in time, so it is not known whether this was saved. Trying again will not save it twice.",
                "لم يستجب الخادم في الوقت المحدد، لذا لا يُعرف إن كان هذا قد حُفظ. إعادة المحاولة لن تحفظه مرتين." },
            { "preview refusal", "Preview mode is read-only. Exit View-As to make changes.",
                "وضع المعاينة للقراءة فقط. اخرج من وضع العرض كدور آخر لإجراء تغييرات." },
            // Lines refused whose header could not be taken out again: the reason and
            // what was left, each in the interface language.
            { "lines refused, their header left",
                "Could not save: value too long for type character varying(40) — the run was saved without its bills; "
                "open it and check",
                "تعذر الحفظ: رفض الخادم هذا التغيير. — حُفظت الدفعة بلا فواتير؛ افتحها وتحقق" },
            { "lines not sent, their header left",
                "No internet connection. Check your network and try again. — the report was saved without its steps",
                "لا يوجد اتصال بالإنترنت. تحقق من الشبكة وحاول مرة أخرى. — حُفظ التقرير بلا خطوات" },
            { "other", "The printer tray is empty", "حدث خطأ ما. حاول مرة أخرى." },
        };
        // Moves on only after both language rows are added, so the two rows of one failure share a
        // number: "duplicate, en" and "duplicate, ar" are both 5.
        int which = 0;
        for (const Case& c : cases) {
            // The names are plain ASCII and can be read as Latin-1. The reasons hold Arabic and
            // long dashes, so they must be decoded as UTF-8 or they would come out garbled.
            QTest::newRow(qPrintable(QStringLiteral("%1, en").arg(QLatin1String(c.name))))
                << which << "en" << en + QString::fromUtf8(c.english);
            QTest::newRow(qPrintable(QStringLiteral("%1, ar").arg(QLatin1String(c.name))))
                << which << "ar" << ar + QString::fromUtf8(c.arabic);
            ++which;
        }
    }
    void failureLineSpeaksTheInterfaceLanguage()
    {
        using namespace platform::backend;
        using platform::http::NetworkError;
        QFETCH(int, which);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        std::exception_ptr e;
        switch (which) {
        case 0: e = std::make_exception_ptr(NetworkError(QStringLiteral("Connection refused"), NetworkError::Stage::NotSent, "GET")); break;
        case 1: e = std::make_exception_ptr(NetworkError(QStringLiteral("Operation timed out"), NetworkError::Stage::TimedOut, "GET")); break;
        case 2: e = std::make_exception_ptr(AuthError(QStringLiteral("Invalid login credentials"), 400)); break;
        case 3: e = std::make_exception_ptr(AuthError(QStringLiteral("Token has expired or is invalid"), 401)); break;
        case 4: e = std::make_exception_ptr(DatabaseError(QStringLiteral("42501"), QStringLiteral("permission denied for table x"))); break;
        case 5: e = std::make_exception_ptr(DatabaseError(QStringLiteral("23505"), QStringLiteral("duplicate key"))); break;
        case 6: e = std::make_exception_ptr(DatabaseError(QStringLiteral("22001"), QStringLiteral("value too long for type character varying(40)"))); break;
        case 7: e = std::make_exception_ptr(StorageError(QStringLiteral("Payload too large"), 413)); break;
        case 8: e = std::make_exception_ptr(FunctionError(400, "Bad Request", Json{{"error", "No SMS balance"}})); break;
        case 9: e = std::make_exception_ptr(FunctionError(500, "Internal Server Error", Json("boom"))); break;
        case 10: e = std::make_exception_ptr(NetworkError(QStringLiteral("Operation timed out"), NetworkError::Stage::TimedOut, "PATCH")); break;
        case 11: e = std::make_exception_ptr(InsertOutcomeUnknown(InsertOutcomeUnknown::Cause::TimedOut)); break;
        // Has the same code as case 4; only the message tells the preview refusal from a missing
        // permission, in Arabic as in English.
        case 12: e = std::make_exception_ptr(DatabaseError(QStringLiteral("42501"), app::PreviewWriteLock::kMessage)); break;
        case 13:
            // The remainder brings its own " — " at the start, so it follows the reason directly.
            // In Arabic both halves have to be translated: the refusal of the inner database
            // failure and the sentence about the run without bills.
            e = std::make_exception_ptr(app::RefusedPartLeft(
                std::make_exception_ptr(DatabaseError(QStringLiteral("22001"), QStringLiteral("value too long for type character varying(40)"))),
                QStringLiteral(" — the run was saved without its bills; open it and check")));
            break;
        case 14:
            e = std::make_exception_ptr(app::RefusedPartLeft(
                std::make_exception_ptr(NetworkError(QStringLiteral("Connection refused"), NetworkError::Stage::NotSent, "POST")),
                QStringLiteral(" — the report was saved without its steps")));
            break;
        // In English the prefix goes and "The printer tray is empty" stays. Arabic has no row for
        // such free text, so the general "something went wrong" sentence is expected.
        default: e = std::make_exception_ptr(std::runtime_error("Exception: The printer tray is empty")); break;
        }
        // The language is set in two places, the source function and AppState, and both are set
        // back below. The lambda copies the string, so it does not depend on this function's local
        // variable.
        app::setAppLanguageSource([language] { return language; });
        app::AppState::instance().setLanguage(language);
        const QString line = app::failureLine(QStringLiteral("Could not load branches: "), e);
        // Worked out here, while the language under test is still set; after the reset below it
        // would be in English and the Arabic check would fail.
        const QString own = app::failureOwnText(e);
        // Both settings go back before the first comparison, since a failing QCOMPARE leaves the
        // function and later tests would run in Arabic.
        app::setAppLanguageSource({});
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QCOMPARE(line, expected);
        // Only ASCII letters count as leftover English; digits, spaces and punctuation may stay.
        // The check covers the own text, as the whole line has already been compared with the
        // expected Arabic.
        if (language == QLatin1String("ar")) {
            // The failure's own text, where a screen shows it, is Arabic too.
            for (const QChar c : own)
                QVERIFY2(!(c.isLetter() && c.unicode() < 0x80), qPrintable(own));
        }
    }

    // The separator is completed, not just appended: "Could not save:" gains only a space, "Export
    // failed" gains a colon and a space, and an empty lead adds neither.
    void aLeadJoinsItsReasonOnce_data()
    {
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lead ending in a space") << "Could not save: " << "Could not save: No SMS balance";
        QTest::newRow("lead ending in a colon") << "Could not save:" << "Could not save: No SMS balance";
        QTest::newRow("bare lead") << "Export failed" << "Export failed: No SMS balance";
        QTest::newRow("no lead") << "" << "No SMS balance";
    }
    void aLeadJoinsItsReasonOnce()
    {
        QFETCH(QString, lead);
        QFETCH(QString, expected);
        // Uses the overload that takes a finished reason instead of an exception, so only the
        // joining is tested.
        QCOMPARE(app::failureLine(lead, QStringLiteral("No SMS balance")), expected);
    }

    void thrownFailuresAreClassified()
    {
        // Built from the text alone, without stage or method, and still worded as offline.
        QCOMPARE(app::friendlyError(std::make_exception_ptr(platform::http::NetworkError(QStringLiteral("Host x not found")))),
                 QStringLiteral("No internet connection. Check your network and try again."));
        QCOMPARE(app::friendlyError(std::make_exception_ptr(std::runtime_error("Exception: Pick a day"))),
                 QStringLiteral("Pick a day"));
        // An int is not a std::exception and has no message to read, so the test asks only for
        // some text, not for a certain sentence.
        QVERIFY(!app::friendlyError(std::make_exception_ptr(42)).isEmpty());
    }
};

QUILLORA_TEST(TestErrorWording)
#include "test_error_wording.moc"
