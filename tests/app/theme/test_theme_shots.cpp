// Screenshots of the faces a theme switch and the sheets' one rule concern, in Arabic
// dark, for a person to look at: run with QUILLORA_SHOT_DIR set (under Xvfb with the xcb
// platform for the system print dialog). Skipped otherwise.

#include "app/app_state.h"
#include "app/dashboards/view_as_sheet.h"
#include "app/navigation/screen_registry.h"
#include "app/quillora_app.h"
#include "app/domain/hr/payroll_rules.h"
#include "app/screens/hr/payroll_screen.h"
#include "app/screens/finance/petty_cash_screen.h"
#include "app/screens/more/report_centre_screen.h"
#include "app/screens/operations/table_map_screen.h"
#include "app/services/permission_service.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/fonts.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"
#include "platform/documents/document_output.h"
#include "platform/pickers/pickers.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/navigator.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

class TestThemeShots : public QObject {
    Q_OBJECT

    QString _dir;

    void save(QWidget* w, const QString& name)
    {
        QTest::qWait(400);
        w->grab().save(_dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // `demo`: the sign-in the splash routes to leaves the demo; the screens are shot in it,
    // so it is entered again (else every read fails and a screen shows its failure face).
    std::unique_ptr<app::QuilloraApp> root(const QString& screen, bool demo = true)
    {
        auto r = std::make_unique<app::QuilloraApp>();
        r->resize(1366, 900);
        r->show();
        // The splash routes first (it replaces the stack); the screen goes on top after.
        QTest::qWait(1500);
        if (demo)
            testsupport::waitTask(app::AppState::instance().enterDemo());
        if (!screen.isEmpty())
            r->navigator()->push(app::ScreenRegistry::instance().create(screen));
        QTest::qWait(800);
        return r;
    }

    // A screen shown on its own, without the root that installs theme and direction.
    static void standaloneArabicDark()
    {
        app::applyColmeraTheme(app::colmeraDarkTheme());
        QApplication::setLayoutDirection(Qt::RightToLeft);
    }

private slots:
    void initTestCase()
    {
        _dir = qEnvironmentVariable("QUILLORA_SHOT_DIR");
        app::loadBundledFonts();
    }
    void init()
    {
        // Skipped per function: a class skipped whole stops the classes after it too.
        if (_dir.isEmpty())
            QSKIP("screenshots only on request (QUILLORA_SHOT_DIR)");
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        app::PermissionService::instance().clear();
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        if (!app::AppState::instance().darkMode())
            app::AppState::instance().toggleDarkMode();
    }
    void cleanup()
    {
        if (_dir.isEmpty())
            return;
        QApplication::setLayoutDirection(Qt::LeftToRight);
        if (app::AppState::instance().darkMode())
            app::AppState::instance().toggleDarkMode();
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        app::PermissionService::instance().clear();
        platform::setPrefs(nullptr);
    }

    void tableSheet()
    {
        standaloneArabicDark();
        app::TableMapScreen map;
        map.resize(1366, 900);
        map.show();
        QTRY_VERIFY_WITH_TIMEOUT(!map.loading() && !map.tables().empty(), 8000);
        QTest::qWait(800);
        // An occupied table shows the live lines: occupied as the map shows it (the live
        // feed decides), not by the status stored by hand; one with items ordered first.
        std::optional<app::Json> pick;
        for (const app::Json& t : map.tables()) {
            if (app::table_map::effStatus(map.feed(), t) != QLatin1String("occupied"))
                continue;
            const std::optional<app::Json> live = app::table_map::liveOf(map.feed(), t);
            if (!pick || (live && !app::rowText(*live, "items").trimmed().isEmpty()))
                pick = t;
            if (live && !app::rowText(*live, "items").trimmed().isEmpty())
                break;
        }
        QVERIFY(pick);
        map._showTableDetail(*pick);
        save(&map, QStringLiteral("table_sheet_ar_dark"));
    }

    void viewAsSheet()
    {
        auto r = root(QStringLiteral("MasterDashboard"));
        app::startViewAsSheet(r->navigator()->top());
        QTRY_VERIFY_WITH_TIMEOUT(app::currentViewAsSheet(), 5000);
        save(r.get(), QStringLiteral("view_as_sheet_ar_dark"));
    }

    void payrollSnack()
    {
        standaloneArabicDark();
        app::PayrollScreen payroll;
        payroll.resize(1366, 900);
        payroll.show();
        QTest::qWait(1500);
        payroll.setMonth(app::payrollMonthOf(platform::clock().nowLocal().date().addMonths(-1)));
        QTest::qWait(1500);
        testsupport::waitTask(payroll._exportBankFiles());
        save(&payroll, QStringLiteral("payroll_bank_snack_ar_dark"));
    }

    void pettyCashRequestSheet()
    {
        auto r = root(QStringLiteral("PettyCashScreen"));
        auto* petty = qobject_cast<app::PettyCashScreen*>(r->navigator()->top());
        QVERIFY(petty);
        QTRY_VERIFY_WITH_TIMEOUT(!petty->loading(), 8000);
        QVERIFY(!petty->rows().empty());
        QVERIFY(petty->_newRequest());
        save(r.get(), QStringLiteral("petty_cash_request_ar_dark"));
    }

    void reportCentreDailySales()
    {
        auto r = root({});
        app::_ReportDef daily;
        for (const app::_ReportDef& d : app::reportCentreDefs())
            if (d.key == QLatin1String("sales_daily"))
                daily = d;
        QVERIFY(!daily.key.isEmpty());
        auto* page = new app::_ReportDetailScreen(daily);
        r->navigator()->push(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->loading(), 8000);
        // The report itself, not its failure or empty face.
        QVERIFY(page->table());
        save(r.get(), QStringLiteral("report_centre_daily_sales_ar_dark"));
    }

    void printDialog()
    {
        auto r = root({});
        QTimer shoot;
        shoot.setInterval(300);
        int ticks = 0;
        connect(&shoot, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || ++ticks < 4)
                return;
            dialog->grab().save(_dir + QStringLiteral("/print_dialog_ar_dark.png"));
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(_dir + QStringLiteral("/print_dialog_ar_dark_screen.png"));
            dialog->reject();
        });
        shoot.start();
        platform::documents::printPdf(r.get(), QByteArray("%PDF-1.4"), QStringLiteral("Daily Sales"));
        shoot.stop();
    }

    // The print dialog and its overwrite question (its "Print to file" names a file that
    // is there already) in each language and theme.
    void printDialogModes_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        for (const QString& language : { QStringLiteral("en"), QStringLiteral("ar") })
            for (const bool dark : { false, true })
                QTest::newRow(qPrintable(language + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))))
                    << language << dark;
    }
    void printDialogModes()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        app::AppState::instance().setLanguage(language);
        if (app::AppState::instance().darkMode() != dark)
            app::AppState::instance().toggleDarkMode();
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        const QString target = platform::documents::printToFileDefault(QStringLiteral("Daily Sales"));
        QVERIFY(!target.isEmpty());
        {
            QFile existing(target);
            QVERIFY(existing.open(QIODevice::WriteOnly));
        }
        auto r = root({});
        QTimer shoot;
        shoot.setInterval(300);
        int ticks = 0;
        QPointer<QDialog> printDialog;
        connect(&shoot, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || ++ticks < 4)
                return;
            if (!printDialog) {
                printDialog = dialog;
                dialog->grab().save(_dir + QStringLiteral("/print_dialog_") + name + QStringLiteral(".png"));
                // Print: the file is there, so the dialog asks first (pressed after this
                // tick: the question waits in a loop of its own, and a timer does not tick
                // inside its own tick).
                if (auto* box = dialog->findChild<QDialogButtonBox*>())
                    if (QPushButton* print = box->button(QDialogButtonBox::Ok))
                        QMetaObject::invokeMethod(print, &QPushButton::click, Qt::QueuedConnection);
                ticks = 0;
                return;
            }
            if (dialog != printDialog) {
                dialog->grab().save(_dir + QStringLiteral("/print_overwrite_") + name + QStringLiteral(".png"));
                dialog->reject();
                return;
            }
            dialog->reject();
        });
        shoot.start();
        platform::documents::printPdf(r.get(), QByteArray("%PDF-1.4"), QStringLiteral("Daily Sales"));
        shoot.stop();
        QFile::remove(target);
    }

    // The file dialog a picture is picked in (the platform's own, fitted like the print
    // dialog).
    void fileDialog()
    {
        auto r = root({});
        QTimer shoot;
        shoot.setInterval(300);
        int ticks = 0;
        connect(&shoot, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || ++ticks < 4)
                return;
            dialog->grab().save(_dir + QStringLiteral("/file_dialog_ar_dark.png"));
            dialog->reject();
        });
        shoot.start();
        platform::pickers::pickers().pickImage(r.get(), platform::pickers::ImageSource::Gallery, 512, 80);
        shoot.stop();
    }

    // The smallest window: the sign-in (the root's first page after the splash) and
    // Settings, light English.
    void smallestWindow()
    {
        app::AppState::instance().toggleDarkMode(); // light
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        auto r = root({}, false);
        r->resize(1024, 700);
        save(r.get(), QStringLiteral("signin_1024x700"));
        r->navigator()->push(app::ScreenRegistry::instance().create(QStringLiteral("SettingsScreen")));
        save(r.get(), QStringLiteral("settings_1024x700"));
    }

    void settingsAfterSwitch()
    {
        app::AppState::instance().toggleDarkMode(); // light
        auto r = root(QStringLiteral("SettingsScreen"));
        save(r.get(), QStringLiteral("settings_light_before_ar"));
        app::AppState::instance().toggleDarkMode(); // dark while open
        save(r.get(), QStringLiteral("settings_after_switch_ar_dark"));
    }
};

QUILLORA_TEST(TestThemeShots)
#include "test_theme_shots.moc"
