/*
 * Exercises what happens to things already on screen when the theme or the language changes while
 * they are open. One table-driven test feeds style sheet text through the rewrite between themes;
 * the others build real widgets, flip the shared AppState or install a theme directly, then read
 * back what is drawn. Navigator pages are expected to be replaced by new widgets, while an open
 * bottom sheet keeps its widgets and is recoloured in place. AppState, the preference store and
 * the installed theme are process-wide, so each test relies on the setup before it and on the
 * cleanup of the one before, which leaves English and light.
 */
#include "app/app_state.h"
#include "app/core/l10n/translations.h"
#include "app/l10n/translations.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/navigation/screen_registry.h"
#include "app/quillora_app.h"
#include "app/services/permission_service.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/fonts.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_switch.h"
#include "app/widgets/flat_looks.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_actions.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/contrast.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The ground a field is drawn on: the colour most of its pixels take.
QColor drawnGround(QWidget* w)
{
    // Works on rendered pixels, so a field whose palette is right but whose style sheet still
    // paints the old colour is caught. Every second pixel is sampled in both directions, and a
    // two-pixel margin keeps most of the outline out of the count.
    const QImage shot = w->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 2; y < shot.height() - 2; y += 2)
        for (int x = 2; x < shot.width() - 2; x += 2)
            ++counts[shot.pixel(x, y)];
    QRgb best = 0;
    // Starting below zero lets the first colour counted win at once. Ties go to whichever the hash
    // yields first. A widget too small to yield a sample leaves best at 0, which QColor turns into
    // opaque black.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor(best);
}

} // namespace

class TestThemeSwitch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::loadBundledFonts(); }
    // Qt Test runs this before every test function and again before every data row, so each row
    // starts with a new in-memory store and a new demo session. The demo backend has to be in
    // place before enterDemo is waited on.
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        app::PermissionService::instance().clear();
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        // The switch only toggles, so the current state is checked first; an unconditional call
        // would turn a light state dark for the next test.
        if (app::AppState::instance().darkMode())
            app::AppState::instance().toggleDarkMode();
        testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        // Needed besides the toggle above: the close button test installs themes without going
        // through AppState, so darkMode() can be false while the dark theme is still installed.
        app::applyColmeraTheme(app::colmeraTheme());
        app::PermissionService::instance().clear();
        platform::setPrefs(nullptr);
    }

    // The rows show that the same colour maps differently by use. White as a background becomes
    // the dark card #1b2f27, but white as text on the accent stays; #a94f1b stays as that button's
    // ground, yet becomes #ec8a4c as a text colour.
    void sheetsTakeTheOtherThemesRoles_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("toDark");
        QTest::addColumn<QString>("expected");
        QTest::addRow("ink text on a white card")
            << "QLabel{color:#1e1b14;background:#ffffff;}" << true << "QLabel{color:#efead8;background:#1b2f27;}";
        // Qt writes alpha first in eight-digit colours, so #1fefead8 is #efead8 at 0x1f, or 31 of
        // 255, about 12 percent. Input is matched whatever its letter case, and the word white
        // counts as #ffffff.
        QTest::addRow("field outline and ground") << "QLineEdit{background:white;border:1px solid #E5DBC8;}"
                                                  << true << "QLineEdit{background:#1b2f27;border:1px solid #1fefead8;}";
        QTest::addRow("white text on the accent stays")
            << "QPushButton{color:#ffffff;background:#a94f1b;}" << true << "QPushButton{color:#ffffff;background:#a94f1b;}";
        QTest::addRow("accent text follows") << "color:#a94f1b;" << true << "color:#ec8a4c;";
        // The strength carries over exactly: rgba(30,27,20,56) is the ink #1e1b14 at alpha 56, and
        // 56 is 0x38, hence #38 before the dark ink efead8.
        QTest::addRow("faint ink line keeps its strength")
            << "QFrame{background:rgba(30,27,20,56);}" << true << "QFrame{background:#38efead8;}";
        // The object name add is also a valid three-digit hex colour, so a rewrite that looked for
        // colours outside the declarations would break the selector.
        QTest::addRow("selector left alone") << "QWidget#add{color:#5c5546;}" << true << "QWidget#add{color:#c6c9ba;}";
        // On the way back #1fefead8 must be recognised as the outline and become the opaque
        // #e5dbc8, not the light ink at 12 percent, although it shares its red, green and blue
        // with the ink text.
        QTest::addRow("dark back to light")
            << "QLabel{color:#efead8;background:#1b2f27;border:1px solid #1fefead8;}" << false
            << "QLabel{color:#1e1b14;background:#ffffff;border:1px solid #e5dbc8;}";
        QTest::addRow("a fixed colour stays") << "color:#123456;" << true << "color:#123456;";
    }
    void sheetsTakeTheOtherThemesRoles()
    {
        QFETCH(QString, sheet);
        QFETCH(bool, toDark);
        QFETCH(QString, expected);
        QCOMPARE(app::switchedSheet(sheet, toDark), expected);
    }

    // Settings open over Modules, a sheet open above both: switching the theme in either
    // direction gives all of them the new theme's words at once.
    void openScreensFollowASwitch()
    {
        app::QuilloraApp root;
        root.resize(1024, 700);
        auto* modules = app::ScreenRegistry::instance().create(QStringLiteral("ModulesScreen"));
        root.navigator()->push(modules);
        root.navigator()->push(app::ScreenRegistry::instance().create(QStringLiteral("SettingsScreen")));
        root.show();
        QTest::qWait(200);

        // The sheet is a child of the root, not a page of the navigator. The pointers to line and
        // field are used again after each switch, so this content has to survive it and change
        // colour in place.
        auto* sheet = new platform::ui::BottomSheet(&root);
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        auto* line = app::styledText(QStringLiteral("18m"), app::TextStyle::of(13, 400, app::colmera::mutedText));
        col->addWidget(line);
        auto* field = new QLineEdit;
        app::paintField(field,
            { .kinds = QStringLiteral("QLineEdit"), .ground = app::colmera::scheme().surface,
                .border = app::colmera::scheme().line, .radius = 10, .padding = QStringLiteral("8px") });
        col->addWidget(field);
        sheet->setContent(content);
        sheet->open();
        QTest::qWait(100);

        QVERIFY(modules->findChild<QLineEdit*>(QStringLiteral("moduleSearch")));
        // The value is what the toggle should lead to, not something that is set. The order
        // matters: the test starts in light, so the first toggle must give dark.
        for (bool dark : { true, false }) {
            // Index 1 is Modules, between the root's own first page and Settings, which also makes
            // the depth 3 below. The guarded pointer turns null once the old page is destroyed,
            // and the wait after the toggle lets a deferred deletion run.
            QPointer<QWidget> before = root.navigator()->widget(1);
            app::AppState::instance().toggleDarkMode();
            QCOMPARE(app::colmera::scheme().dark, dark);
            QTest::qWait(50);
            // The open screens were built anew, in their places, Settings on top.
            QVERIFY(before.isNull());
            QCOMPARE(root.navigator()->depth(), 3);
            QCOMPARE(root.navigator()->top()->metaObject()->className(), "app::SettingsScreen");
            // Looked up again in each round, because the field found earlier went with the old
            // page.
            auto* search = root.navigator()->widget(1)->findChild<QLineEdit*>(QStringLiteral("moduleSearch"));
            QVERIFY(search);
            const app::colmera::Scheme& s = app::colmera::scheme();
            const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
            const auto bars = root.findChildren<app::TopBarFrame*>();
            // Modules and Settings should each contribute a bar; without this check the loop would
            // pass on an empty list.
            QVERIFY(bars.size() >= 2);
            for (app::TopBarFrame* bar : bars)
                for (platform::ui::TextBlock* t : bar->findChildren<platform::ui::TextBlock*>())
                    if (!t->text().isEmpty())
                        QVERIFY2(testsupport::contrastRatio(t->color(), s.page) >= 4.5,
                            qPrintable(mode + QStringLiteral(" title ") + t->text()));
            // The Modules search field takes the new ground (drawn, not only stated).
            const QColor ground = drawnGround(search);
            // The two limits lie far apart so that a ground left over from the other theme cannot
            // pass: white has a luminance of 1, the dark card #1b2f27 about 0.02.
            QVERIFY2(dark ? testsupport::relativeLuminance(ground) < 0.1 : testsupport::relativeLuminance(ground) > 0.8,
                qPrintable(mode + QStringLiteral(" search field ground ") + ground.name()));
            QVERIFY2(testsupport::contrastRatio(search->palette().color(QPalette::Text), ground) >= 4.5,
                qPrintable(mode + QStringLiteral(" search text")));
            // The sheet, its words and its field.
            QCOMPARE(sheet->panelColor(), s.surface);
            QVERIFY2(testsupport::contrastRatio(line->color(), sheet->panelColor()) >= 4.5, qPrintable(mode));
            QVERIFY2(testsupport::contrastRatio(field->palette().color(QPalette::Text), drawnGround(field)) >= 4.5,
                qPrintable(mode + QStringLiteral(" sheet field")));
        }
        sheet->reject();
    }

    // A language switched with a page open: the page is built again in the new language
    // of both states (the core package's words too, whichever listener of the change
    // runs first), and a snack bar in the old language goes.
    void openPagesFollowALanguageSwitch()
    {
        app::QuilloraApp root;
        root.resize(1024, 700);
        auto* page = new QWidget;
        // Both words are looked up when the builder runs, not when it is defined, so each renewal
        // takes the language of that moment. The page first pushed is a bare widget without
        // labels, so labels found later can only come from here.
        const auto make = [] {
            auto* w = new QWidget;
            auto* col = new QVBoxLayout(w);
            auto* core = new QLabel(core::tr(QStringLiteral("Over by")), w);
            core->setObjectName(QStringLiteral("coreWords"));
            auto* own = new QLabel(app::tr(QStringLiteral("Approve")), w);
            own->setObjectName(QStringLiteral("appWords"));
            col->addWidget(core);
            col->addWidget(own);
            return w;
        };
        platform::ui::Navigator::setRenewal(page, make);
        root.navigator()->push(page);
        root.show();
        QTest::qWait(50);
        platform::ui::showSnack(root.navigator()->top(), platform::ui::SnackTone::Success, QStringLiteral("Saved"));
        // Proves the snack bar was there, so that its absence after the switch means something.
        QVERIFY(platform::ui::SnackBar::current(root.navigator()));

        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        // Read straight after setLanguage with no wait between, so the page must be replaced
        // before that call returns.
        QWidget* top = root.navigator()->top();
        QVERIFY(top != page);
        const QString arabicCore = core::trL(QStringLiteral("Over by"), true);
        // Were the lookup to give back the English key, the comparison below could pass on a page
        // that never changed language.
        QVERIFY(arabicCore != QStringLiteral("Over by"));
        QCOMPARE(top->findChild<QLabel*>(QStringLiteral("coreWords"))->text(), arabicCore);
        QCOMPARE(top->findChild<QLabel*>(QStringLiteral("appWords"))->text(), app::trL(QStringLiteral("Approve"), true));
        QVERIFY(!platform::ui::SnackBar::current(root.navigator()));

        app::AppState::instance().setLanguage(QStringLiteral("en"));
        // This second switch starts from a page the builder made, so the replacement must have
        // kept the ability to be renewed.
        QCOMPARE(root.navigator()->top()->findChild<QLabel*>(QStringLiteral("coreWords"))->text(), QStringLiteral("Over by"));
    }

    // The close button of a sheet shows its cross in both themes: its disc, drawn over
    // the panel, stays faint under the ink's cross (in the dark theme the translucent
    // line once turned into an opaque light disc under the light cross).
    void sheetCloseButtonShowsItsCross()
    {
        for (bool dark : { false, true }) {
            app::applyColmeraTheme(dark ? app::colmeraDarkTheme() : app::colmeraTheme());
            QWidget host;
            platform::ui::BottomSheet sheet(&host);
            // Takes the disc colour from the button's style sheet, since the cross would disturb a
            // pixel sample. The hex may carry alpha in its first two digits, which QColor reads.
            const QRegularExpression ground(QStringLiteral("QToolButton\\{background:(#[0-9a-fA-F]+);"));
            const QRegularExpressionMatch m = ground.match(sheet.closeButton()->styleSheet());
            QVERIFY(m.hasMatch());
            const QColor disc(m.captured(1));
            const QColor panel = sheet.panelColor();
            const qreal a = disc.alphaF();
            // Blends the translucent disc over the panel as painting would. For example, a disc of
            // #1fefead8 on #1b2f27 gives a red of 239 × 0.12 + 27 × 0.88, about 53, still a dark
            // ground for a light cross.
            const QColor drawn = QColor::fromRgbF(disc.redF() * a + panel.redF() * (1 - a),
                disc.greenF() * a + panel.greenF() * (1 - a), disc.blueF() * a + panel.blueF() * (1 - a));
            const QColor cross = app::colmera::scheme().ink;
            // The limit is 3 rather than the 4.5 used for text, the usual contrast minimum for
            // icons and other graphics.
            QVERIFY2(testsupport::contrastRatio(cross, drawn) >= 3.0,
                qPrintable(QStringLiteral("dark=%1 disc %2").arg(dark).arg(drawn.name())));
        }
    }
};

QUILLORA_TEST(TestThemeSwitch)
#include "test_theme_switch.moc"
