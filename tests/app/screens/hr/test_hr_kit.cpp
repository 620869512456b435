/*
 * Exercises hrSheetWrite(), the routine that wraps a save made from a sheet: it guards the write
 * with a busy flag, then either finishes up or reports the failure. The first test is driven by a
 * table of outcomes, with and without a sheet; the second destroys the screen in the middle of the
 * write. The write and the follow-up are small coroutines that record what they saw in captured
 * variables, and the rest is read from the snack bar and the sheet.
 */
#include "app/screens/hr/hr_kit.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>
#include <stdexcept>

using testsupport::waitTask;

namespace {

// A type of its own lets the refusal handler tell a refusal, whose message is meant for the user,
// from any other failure.
struct HrKitRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Gives an empty string when no snack bar is up, so "nothing said" can be tested like any other
// text.
QString hrKitSnack(QWidget* w)
{
    auto* bar = platform::ui::SnackBar::current(w);
    return bar ? bar->text() : QString();
}

} // namespace

class TestHrKit : public QObject {
    Q_OBJECT
private slots:
    // A sheet's write: written, the busy flag drops, the sheet closes and the follow-up runs;
    // failed, the flag drops, the sheet stays open with the failure said (on the screen when
    // there is no sheet only when asked for) and the follow-up does not run.
    void sheetWrite_data()
    {
        QTest::addColumn<QString>("fault"); // "", "plain", "refused"
        QTest::addColumn<bool>("withSheet");
        QTest::addColumn<bool>("orScreen");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("said"); // the start of the snack bar's text; empty: none
        QTest::newRow("written from a sheet") << QString() << true << false << true << QString();
        QTest::newRow("written without a sheet") << QString() << false << true << true << QString();
        // Only the prefix is fixed in the table; what follows it depends on the error.
        QTest::newRow("failure on the sheet")
            << QStringLiteral("plain") << true << false << false << QStringLiteral("Could not save: ");
        // The text of a refusal replaces the usual prefix instead of being appended to it.
        QTest::newRow("refusal in its own words")
            << QStringLiteral("refused") << true << false << false << QStringLiteral("Too many days");
        QTest::newRow("no sheet: on the screen")
            << QStringLiteral("plain") << false << true << false << QStringLiteral("Could not save: ");
        // With no sheet and no leave to use the screen, the false return value is the only sign of
        // failure.
        QTest::newRow("no sheet, not on the screen")
            << QStringLiteral("plain") << false << false << false << QString();
    }
    void sheetWrite()
    {
        QFETCH(QString, fault);
        QFETCH(bool, withSheet);
        QFETCH(bool, orScreen);
        QFETCH(bool, written);
        QFETCH(QString, said);
        QWidget screen;
        screen.resize(400, 700);
        screen.show();
        // A QPointer turns null if the sheet is deleted, so the later check on it cannot read a
        // dangling pointer.
        QPointer<platform::ui::BottomSheet> sheet;
        if (withSheet) {
            sheet = new platform::ui::BottomSheet(&screen);
            sheet->setContent(new QWidget);
            sheet->open();
        }
        bool busy = false;
        // The flag is down again once the call returns, so the write itself has to sample it to
        // prove that it was up in between.
        bool busyWhileWriting = false;
        int followed = 0;
        // The captures of a coroutine lambda live in the lambda object and not in the coroutine
        // frame, so that object must outlive the running task. A named variable keeps it alive
        // until waitTask() returns.
        const std::function<QCoro::Task<>()> write = [fault, &busy, &busyWhileWriting]() -> QCoro::Task<> {
            busyWhileWriting = busy;
            if (fault == QLatin1String("plain"))
                throw std::runtime_error("backend down");
            if (fault == QLatin1String("refused"))
                throw HrKitRefused("Too many days");
            co_return;
        };
        const std::function<QCoro::Task<>()> then = [&followed]() -> QCoro::Task<> {
            ++followed;
            co_return;
        };
        // An empty string means "not a refusal", and the caller then falls back to the prefix it
        // was given.
        const app::HrRefusal refusal = [](const std::exception_ptr& e) {
            try {
                std::rethrow_exception(e);
            } catch (const HrKitRefused& r) {
                return QString::fromUtf8(r.what());
            } catch (...) {
                return QString();
            }
        };
        const bool result = waitTask(app::hrSheetWrite(
            &screen, &busy, sheet, write, then, QStringLiteral("Could not save: "), orScreen, refusal));
        QCOMPARE(result, written);
        QVERIFY(busyWhileWriting);
        QVERIFY(!busy);
        QCOMPARE(followed, written ? 1 : 0);
        if (withSheet) {
            QVERIFY(sheet);
            // The sheet is hidden after a successful write and still open after a failure, so the
            // user's input is not lost.
            QCOMPARE(sheet->isVisible(), !written);
        }
        const QString shown = hrKitSnack(&screen);
        // After the usual prefix some detail must follow: the bare 16 characters of "Could not
        // save: " would fail. A refusal may match its expected text exactly.
        if (said.isEmpty())
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
        else
            QVERIFY2(shown.startsWith(said)
                    && (said != QLatin1String("Could not save: ") || shown.size() > said.size()),
                qPrintable(shown));
    }

    // Once the screen is gone while the write runs, neither its flag nor the follow-up is
    // touched.
    void sheetWriteAfterTheScreenIsGone()
    {
        auto* screen = new QWidget;
        // The flag is kept outside the screen so that it can still be read after the screen is
        // deleted.
        auto busy = std::make_shared<bool>(false);
        bool followed = false;
        // Deleting the screen here puts its end between the raising of the flag and the steps that
        // follow the write.
        const std::function<QCoro::Task<>()> write = [screen]() -> QCoro::Task<> {
            delete screen;
            co_return;
        };
        const std::function<QCoro::Task<>()> then = [&followed]() -> QCoro::Task<> {
            followed = true;
            co_return;
        };
        // The result is still true, because the write itself succeeded.
        QVERIFY(waitTask(app::hrSheetWrite(screen, busy.get(), nullptr, write, then, QString(), true)));
        // Still raised: it was set before the write and left alone afterwards, since a flag that
        // is a member of the screen would be freed memory by then.
        QVERIFY(*busy);
        QVERIFY(!followed);
    }
};

QUILLORA_TEST(TestHrKit)
#include "test_hr_kit.moc"
