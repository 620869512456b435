// Pictures of the task screens in both languages and both themes, written to the folder
// named by QUILLORA_SHOTS; skipped without it.

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/tasks/task_monitor_screen.h"
#include "app/screens/tasks/task_report_screen.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "platform/geo/location_service.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/overlay.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/app/screens/tasks/task_screen_wait.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using app::Json;

namespace {

// Makes a plain square in one colour, so the selfie and the outlet photo can be told apart in the
// pictures.
QByteArray shotPhoto(const QColor& c)
{
    QImage img(320, 320, QImage::Format_RGB32);
    img.fill(c);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 80);
    return out;
}

// Gives animations and late repaints time to finish before a picture is taken: 20 rounds of 20 ms,
// about 0.4 seconds. It is a fixed time, not tied to any signal, so a longer animation needs more
// rounds.
void settle()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
}

} // namespace

// The pictures are for looking at and are not compared with anything. A row fails only when a step
// on the way to them fails.
class TestTaskShots : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::geo::setLocationService(nullptr);
        platform::pickers::setPickers(nullptr);
        // Language, direction and theme belong to the whole application. They go back to English,
        // left to right and light, so tests run later in the same process do not inherit the last
        // row's look.
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        qApp->setLayoutDirection(Qt::LeftToRight);
        app::colmera::useScheme(false);
        app::applyColmeraTheme(app::colmeraTheme());
    }

    // Two languages times two themes. The row name ends up in the file names, as in
    // task_monitor_ar_dark.png, so it has to be unique and fit for a file name.
    void reportFiledAndSeen_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("dark");
        QTest::newRow("en_light") << "en" << false;
        QTest::newRow("en_dark") << "en" << true;
        QTest::newRow("ar_light") << "ar" << false;
        QTest::newRow("ar_dark") << "ar" << true;
    }
    void reportFiledAndSeen()
    {
        const QString dir = qEnvironmentVariable("QUILLORA_SHOTS");
        // Skipping comes before anything is switched on, so a run without the folder leaves no
        // demo session behind.
        if (dir.isEmpty())
            QSKIP("no picture folder named");
        QFETCH(QString, lang);
        QFETCH(bool, dark);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // Language, direction and theme are set before the screens are built, so both are created
        // with them and need no later change.
        app::AppState::instance().setLanguage(lang);
        qApp->setLayoutDirection(lang == QStringLiteral("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        app::colmera::useScheme(dark);
        app::applyColmeraTheme(dark ? app::colmeraDarkTheme() : app::colmeraTheme());
        platform::geo::setLocationService(std::make_shared<platform::geo::FakeLocationService>());
        auto pickers = std::make_shared<platform::pickers::FakePickers>();
        // The answers are used in order: the first picture becomes the selfie, the second the
        // outlet photo.
        pickers->answers = { platform::pickers::PickedFile {
                                 QStringLiteral("a.jpg"), shotPhoto(QColor(0xC9, 0x8B, 0x5E)) },
            platform::pickers::PickedFile { QStringLiteral("b.jpg"), shotPhoto(QColor(0x3E, 0x6B, 0x5A)) } };
        platform::pickers::setPickers(pickers);

        QWidget window;
        window.resize(760, 1180);
        auto* col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        // window.grab() paints this window and its children only, so sheets and snack bars have to
        // appear inside it to be in the pictures.
        platform::ui::markOverlayHost(&window);
        auto* report = new app::TaskReportScreen(&window);
        col->addWidget(report);
        window.show();
        testsupport::waitScreenLoaded(*report);
        // The branch comes first because photos are refused without one.
        report->chooseBranch(app::rowText(report->branches().front(), "id"));
        report->chooseList(QStringLiteral("demo-list-open"));
        QTRY_COMPARE(int(report->items().size()), 5);
        report->phoneField()->setText(QStringLiteral("01012345678"));
        testsupport::waitTask(report->_sendOtp());
        report->codeField()->setText(QStringLiteral("4821"));
        testsupport::waitTask(report->_verifyOtp());
        testsupport::waitTask(report->_captureGps());
        testsupport::waitTask(report->_capture(QStringLiteral("selfie")));
        testsupport::waitTask(report->_capture(QStringLiteral("outlet")));
        // Step 3 is left out, so the picture shows ticked and open steps together, 4 of 5 done.
        for (int i : { 0, 1, 2, 4 })
            report->setTick(app::rowText(report->items()[std::size_t(i)], "id"), true);
        settle();
        window.grab().save(dir + QStringLiteral("/task_report_ready_") + tag + QStringLiteral(".png"));
        testsupport::waitTask(report->_submit());
        settle();
        window.grab().save(dir + QStringLiteral("/task_report_submitted_") + tag + QStringLiteral(".png"));
        // The layout forgets a deleted widget by itself, so the monitor added next gets the whole
        // window and not half of it.
        delete report;

        auto* monitor = new app::TaskMonitorScreen(&window);
        col->addWidget(monitor);
        testsupport::waitScreenLoaded(*monitor);
        settle();
        window.grab().save(dir + QStringLiteral("/task_monitor_") + tag + QStringLiteral(".png"));
        Json newest;
        // Takes the first report with a selfie, so the detail picture has a photo to show. The
        // monitor lists the newest first, which puts the report just filed ahead of older ones.
        for (const Json& r : monitor->reports())
            if (!app::rowText(r, "selfie_url").isEmpty()) {
                newest = r;
                break;
            }
        // A default Json is null, so this fails when no report had a selfie.
        QVERIFY(newest.is_object());
        platform::ui::DraggableSheet* sheet = testsupport::waitTask(monitor->_detail(newest));
        settle();
        window.grab().save(dir + QStringLiteral("/task_monitor_detail_") + tag + QStringLiteral(".png"));
        sheet->close();
    }
};

QUILLORA_TEST(TestTaskShots)
#include "test_task_shots.moc"
