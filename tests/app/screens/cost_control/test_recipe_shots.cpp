// Offscreen pictures of the recipe costing list with its costing sheet and of the other
// recipe screens on the demo data, in English and Arabic, light and dark, written when
// QUILLORA_SHOTS is set (to QUILLORA_SHOTS_DIR, or shots/ at the top of the checkout);
// otherwise every case is skipped.
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/cost_control/portion_control_screen.h"
#include "app/screens/cost_control/recipe_costing_screen.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/fonts.h"
#include "app/theme/palette.h"
#include "platform/prefs/preference_store.h"
#include "tests/app/screens/cost_control/recipe_test_support.h"
#include "tests/support/test_registry.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

// _dir is also the switch for the whole class: it is filled only when pictures are wanted, init
// skips while it is empty, and cleanup tests it so that leave is called only where enter could
// have been.
class TestRecipeShots : public QObject {
    Q_OBJECT
    QString _dir;

    // Builds a new Screen in a new window for each variant and runs then after loading and before
    // the picture. The callback therefore runs once per variant and must not keep anything from
    // the previous screen.
    template <class Screen> void shoot(const QString& name, std::function<void(Screen*)> then = {})
    {
        static const std::pair<const char*, bool> kVariants[]
            = { { "en_light", false }, { "en_dark", true }, { "ar_light", false }, { "ar_dark", true } };
        for (const auto& [variant, dark] : kVariants) {
            // The language is read from the start of the variant name, so a new entry in the table
            // has to keep the ar or en prefix.
            const bool arabic = QByteArray(variant).startsWith("ar");
            // Language, direction and colours are application-wide and are set before the screen
            // is constructed, so that it is built with them from the start.
            app::AppState::instance().setLanguage(arabic ? QStringLiteral("ar") : QStringLiteral("en"));
            QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            app::colmera::useScheme(dark);
            app::applyColmeraTheme(dark ? app::colmeraDarkTheme() : app::colmeraTheme());
            QWidget window;
            window.resize(1200, 860);
            auto* screen = new Screen(&window);
            screen->resize(window.size());
            window.show();
            QTRY_VERIFY(!screen->loading());
            if (then)
                then(screen);
            // The event loop runs a little longer here, so that changes made by then can reach
            // layout and painting before the grab.
            QTest::qWait(150);
            // The name joins the case and the variant, for example portion_control_ar_dark.png.
            QVERIFY(window.grab().save(_dir + QLatin1Char('/') + name + QLatin1Char('_') + QLatin1String(variant)
                + QStringLiteral(".png")));
        }
        // These settings outlive the windows, so English, left to right and the light scheme are
        // put back for whatever test runs next.
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QApplication::setLayoutDirection(Qt::LeftToRight);
        app::colmera::useScheme(false);
        app::applyColmeraTheme(app::colmeraTheme());
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("QUILLORA_SHOTS"))
            return;
        app::loadBundledFonts();
        _dir = qEnvironmentVariable("QUILLORA_SHOTS_DIR", QStringLiteral(QUILLORA_SOURCE_DIR "/shots"));
        QDir().mkpath(_dir);
        // Preferences are held in memory for this run instead of in a stored profile.
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
    }
    void init()
    {
        if (_dir.isEmpty())
            QSKIP("set QUILLORA_SHOTS to write the pictures");
        recipetest::enter();
    }
    void cleanup()
    {
        if (!_dir.isEmpty())
            recipetest::leave();
    }

    void costingList() { shoot<app::RecipeCostingScreen>(QStringLiteral("recipe_costing")); }
    void costingSheet()
    {
        shoot<app::RecipeCostingScreen>(QStringLiteral("recipe_costing_sheet"), [](app::RecipeCostingScreen* s) {
            s->_open(recipetest::row(s->rows(), "Margherita Pizza"));
            // The sheet is awaited before its fields are used. The macro leaves with a plain
            // return, which works here because the lambda returns nothing.
            QTRY_VERIFY(s->sheet());
            s->sheet()->qtyField(1)->setText(QStringLiteral("0.75"));
            s->sheet()->unitField(1)->setText(QStringLiteral("kg"));
        });
    }
    void portions() { shoot<app::PortionControlScreen>(QStringLiteral("portion_control")); }
};

QUILLORA_TEST(TestRecipeShots)
#include "test_recipe_shots.moc"
