#include "app/core/widgets/submit_guard.h"
#include "app/screens/accounting/accounting_kit.h"
#include "app/widgets/placeholders.h"
#include "platform/ui/bottom_sheet.h"

#include <qcorotimer.h>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

#include "tests/support/test_registry.h"

namespace {

// A save that answers after a short wait, as a backend write does.
QCoro::Task<bool> slowSave(int outcome)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(60));
    if (outcome < 0)
        throw std::runtime_error("network down");
    co_return outcome > 0;
}

} // namespace

class TestAccountingKit : public QObject {
    Q_OBJECT
private slots:
    // The submit of a sheet: busy while the save runs, a second tap is turned away; a
    // saved form closes, a refused or failed one gives the button back for a retry.
    void submitSheet_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("closes");
        QTest::newRow("saved") << 1 << true;
        QTest::newRow("refused") << 0 << false;
        QTest::newRow("thrown") << -1 << false;
    }
    void submitSheet()
    {
        QFETCH(int, outcome);
        QFETCH(bool, closes);
        QWidget host;
        host.resize(400, 700);
        host.show();
        const app::AcctSheet form = app::acctSheet(&host, QStringLiteral("kitSheet"), QStringLiteral("New Bill"));
        QPushButton* button = app::acctSubmitButton(QStringLiteral("Create"), QStringLiteral("create"), form.content);
        form.col->addWidget(button);
        app::acctOpenSheet(form);
        QPointer<platform::ui::BottomSheet> sheet(form.sheet);
        QPointer<QPushButton> guard(button);
        QTRY_VERIFY(sheet->isVisible());

        int calls = 0;
        app::acctSubmitSheet(sheet, button, [&calls, outcome] {
            ++calls;
            return slowSave(outcome);
        });
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("…"));
        QVERIFY(app::SubmitGuard::busy(button));
        QCOMPARE(calls, 1);

        if (closes) {
            QTRY_VERIFY(!sheet || !sheet->isVisible());
            QTRY_VERIFY(!sheet); // the sheet deletes itself when it closes
        } else {
            QTRY_VERIFY(button->isEnabled());
            QCOMPARE(button->text(), QStringLiteral("Create"));
            QVERIFY(!app::SubmitGuard::busy(button));
            QVERIFY(sheet && sheet->isVisible());
            sheet->close();
        }
    }

    // A screen that reads once it is on view: the first show loads, later ones do not.
    void loadWhenShown()
    {
        QWidget screen;
        int loads = 0;
        app::acctLoadWhenShown(&screen, [&loads] { ++loads; });
        QCOMPARE(loads, 0);
        screen.show();
        QCOMPARE(loads, 1);
        screen.hide();
        screen.show();
        QCoreApplication::processEvents();
        QCOMPARE(loads, 1);
    }

    void wholeMoney_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("grouped") << 1234567.0 << "1,234,567";
        QTest::newRow("half up") << 12345.5 << "12,346";
        QTest::newRow("half away below zero") << -2.5 << "-3";
        QTest::newRow("below half") << -1234.4 << "-1,234";
    }
    void wholeMoney()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        QCOMPARE(app::acctWholeMoney(value), shown);
    }
};

QUILLORA_TEST(TestAccountingKit)
#include "test_accounting_kit.moc"
