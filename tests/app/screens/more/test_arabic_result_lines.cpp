// The result and log lines the More tools compose from counts, days and amounts: in the
// Arabic interface each is an Arabic sentence (counts through the plural rule, amounts as
// money, the scale in words) with no English word and no Latin scale letter left in it.
#include "app/app_state.h"
#include "app/screens/more/audit_log_screen.h"
#include "app/screens/more/backfill_screen.h"
#include "app/screens/more/csv_import_rules.h"
#include "app/screens/more/devices_screen.h"
#include "app/screens/more/pos_sync_screen.h"
#include "app/l10n/translations.h"
#include "app/utils/errors.h"
#include "tests/support/test_registry.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// The text without direction isolates, its no-break spaces as spaces.
QString plain(QString s)
{
    // Removes the invisible direction marks and turns no-break spaces into plain ones, so the
    // expected strings can be typed as ordinary text.
    s.remove(QRegularExpression(QStringLiteral("[\\x{2066}-\\x{2069}\\x{200E}\\x{200F}]")));
    return s.replace(QChar(0x00A0), QLatin1Char(' '));
}

// Looks for letters of the Latin script only, so digits, punctuation and Arabic letters pass while
// the K of "4.5K" would be caught.
bool hasLatinLetter(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter() && c.script() == QChar::Script_Latin; });
}

} // namespace

// The lines under test are composed while the data rows are built, and the test body only compares
// them. That is why the language has to be set for the class and not in a per-test init.
class TestArabicResultLines : public QObject {
    Q_OBJECT

private slots:
    // Arabic for the whole class: the data rows are made before each test's init.
    void initTestCase() { app::AppState::instance().setLanguage(QStringLiteral("ar")); }
    // The app state is a shared instance that outlives this class, so the language is put back to
    // English for whatever runs next.
    void cleanupTestCase() { app::AppState::instance().setLanguage(QStringLiteral("en")); }

    void arabicLines_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        // The table name in the expected text goes through tr() as well, so rewording that
        // translation does not break these rows. A count of 3 takes the few form of the noun.
        QTest::newRow("import, all taken")
            << app::importSuccessText(3, QStringLiteral("Suppliers"), 3, 3)
            << QStringLiteral("✓ تم استيراد 3 صفوف إلى %1.").arg(app::tr(QStringLiteral("Suppliers")));
        // One row imported out of three leaves two skipped. This covers the singular, and the
        // dual, which is written without a digit.
        QTest::newRow("import, one row, two skipped")
            << app::importSuccessText(1, QStringLiteral("Suppliers"), 1, 3)
            << QStringLiteral("✓ تم استيراد صف واحد إلى %1 (تُخطّي صفّان).").arg(app::tr(QStringLiteral("Suppliers")));
        // From 11 to 99 Arabic uses another noun form than for 3 to 10, so 11 is the first number
        // to show it.
        QTest::newRow("import, eleven rows")
            << app::importSuccessText(11, QStringLiteral("Suppliers"), 11, 11)
            << QStringLiteral("✓ تم استيراد 11 صفًا إلى %1.").arg(app::tr(QStringLiteral("Suppliers")));
        // The noun follows the total and not the 500 done: 1001 ends in 01 and takes the form used
        // after whole hundreds. The reason for the failure is appended as given.
        QTest::newRow("import stopped part way")
            << app::importFailureText(500, 1001, QStringLiteral("لا يوجد اتصال"))
            << QStringLiteral("تم استيراد 500 من 1001 صف، ثم فشل: لا يوجد اتصال");
        QTest::newRow("backfill start") << app::backfillStartLine(3)
                                        << QStringLiteral("بدء الاستيراد التاريخي لمدة 3 أيام...");
        // The amount is rounded to whole pounds and grouped, so 12345.4 becomes 12,345.
        QTest::newRow("backfill day") << app::backfillDayLine(QStringLiteral("2025-04-25"), 4, 12345.4)
                                      << QStringLiteral("✓ 2025-04-25 — 4 فروع — ج.م 12,345");
        // 4500 is divided by 1000 to give 4.5, and the scale is written as a word where English
        // has K.
        QTest::newRow("backfill amount in thousands") << app::backfillFmt(4500) << QStringLiteral("4.5 ألف ج.م");
        // The answer is filled in by hand, so the status line is tested without a sync; 45678.4 is
        // shown as 45,678.
        app::SyncAnswer synced;
        synced.kind = app::SyncAnswer::Kind::success;
        synced.synced = 3;
        synced.grandTotal = 45678.4;
        QTest::newRow("pos sync") << app::posSyncStatusLine(synced) << QStringLiteral("✓ تمت مزامنة 3 فروع — ج.م 45,678");
        QTest::newRow("audit action in words") << app::auditActionText(QStringLiteral("password_reset"))
                                               << QStringLiteral("إعادة تعيين كلمة المرور");
        QTest::newRow("device type") << app::deviceChoiceText(QStringLiteral("tablet"))
                                     << QStringLiteral("جهاز لوحي");
        QTest::newRow("device platform") << app::deviceChoiceText(QStringLiteral("android"))
                                         << QStringLiteral("أندرويد");
    }
    void arabicLines()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        // The comparison uses the cleaned text, while the Latin check below runs on the text
        // exactly as composed.
        QCOMPARE(plain(shown), expected);
        QVERIFY2(!hasLatinLetter(shown), qPrintable(shown));
    }

    void backfillSummaryInArabic()
    {
        app::BackfillTotals t;
        t.totalDays = 3;
        t.branchesSynced = 12;
        t.daysSkipped = 1;
        t.revenue = 4500;
        const QStringList lines = app::backfillSummaryLines(t);
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.at(1), QStringLiteral("✅ اكتمل الاستيراد التاريخي!"));
        // The summary gives the revenue in full as 4,500, not in the shortened thousands form.
        QCOMPARE(plain(lines.at(5)), QStringLiteral("إجمالي الإيراد: ج.م 4,500"));
        for (const QString& line : lines)
            QVERIFY2(!hasLatinLetter(line), qPrintable(line));
    }

    // English keeps the lines as they are written, and the stored codes as they are.
    void englishAsWritten()
    {
        // The language is set once for the class, so this test switches to English itself and back
        // to Arabic at its end.
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QCOMPARE(app::deviceChoiceText(QStringLiteral("tablet")), QStringLiteral("tablet"));
        // A stored code with underscores becomes capitalised words, whereas the phrase in the next
        // check already has spaces and keeps its own capitals.
        QCOMPARE(app::auditActionText(QStringLiteral("leave_request_approved")),
            QStringLiteral("Leave Request Approved"));
        QCOMPARE(app::auditActionText(QStringLiteral("Stock count posted")), QStringLiteral("Stock count posted"));
        QCOMPARE(app::backfillStartLine(3), QStringLiteral("Starting backfill for 3 days..."));
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
    }
};

QUILLORA_TEST(TestArabicResultLines)
#include "test_arabic_result_lines.moc"
