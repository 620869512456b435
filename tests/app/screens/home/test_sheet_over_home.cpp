// A sheet over the business home, as a person sees it: drawn inside the window, the
// page dimmed under it rather than painted black. The picture is written to shots/ at
// the top of the checkout when QUILLORA_SHOTS is set.

#include "app/core/widgets/help_sheet.h"
#include "app/screens/home/home_screen.h"
#include "app/theme/fonts.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/kit_colors.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QDir>
#include <QTest>
#include <QVBoxLayout>

class TestSheetOverHome : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        testsupport::useDemoBackend();
    }
    void cleanup() { testsupport::leaveDemoBackend(); }

    void helpSheetDimsTheHome()
    {
        app::loadBundledFonts();
        QWidget window;
        window.resize(430, 860);
        auto* col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        auto* home = new app::HomeScreen;
        col->addWidget(home);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!home->loading(), 8000);
        QTest::qWait(50);
        const QImage before = window.grab().toImage();

        auto* sheet = app::showHelpSheet(home, QStringLiteral("Business Home"),
            QStringLiteral(
                "Today's sales, branches and alerts at a glance.\n\nTap a figure for its details."));
        QVERIFY(sheet);
        QCOMPARE(sheet->parentWidget(), &window);
        QVERIFY(!sheet->isWindow());
        QTest::qWait(50);
        const QImage after = window.grab().toImage();
        if (!qEnvironmentVariableIsEmpty("QUILLORA_SHOTS")) {
            const QString dir = QStringLiteral(QUILLORA_SOURCE_DIR "/shots");
            QDir().mkpath(dir);
            QVERIFY(after.save(dir + QStringLiteral("/sheet_over_home.png")));
        }

        // Above the panel every pixel is the page's own, dimmed by the barrier.
        const qreal keep = 1 - platform::ui::uiColors().scrim.alphaF();
        const int top = sheet->panel()->geometry().top();
        QVERIFY(top > 100);
        int checked = 0;
        for (int y = 10; y < top - 10; y += 37) {
            for (int x = 5; x < window.width(); x += 41) {
                const QColor was = before.pixelColor(x, y);
                const QColor now = after.pixelColor(x, y);
                QVERIFY2(qAbs(now.red() - qRound(was.red() * keep)) <= 2
                        && qAbs(now.green() - qRound(was.green() * keep)) <= 2,
                    qPrintable(
                        QStringLiteral("%1,%2: %3 over %4").arg(x).arg(y).arg(now.name(), was.name())));
                ++checked;
            }
        }
        QVERIFY(checked > 20);
        // The light page stays visible: the dimmed picture is far from black.
        QVERIFY(qGray(after.pixel(window.width() / 2, 20)) > 60);
        sheet->close();
    }
};

QUILLORA_TEST(TestSheetOverHome)
#include "test_sheet_over_home.moc"
