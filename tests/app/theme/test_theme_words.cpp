// The status and accent words follow the installed theme, and the dark ones read on
// every ground of the dark theme.

#include "app/core/theme/ql_tokens.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/contrast.h"
#include "tests/support/test_registry.h"

#include <QLineEdit>
#include <QTest>

class TestThemeWords : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { app::applyColmeraTheme(app::colmeraTheme()); }

    void darkWordsReadOnEveryDarkGround_data()
    {
        QTest::addColumn<QColor>("word");
        const app::colmera::ThemeWords& w = app::colmera::darkWords;
        QTest::addRow("accent") << w.accent;
        QTest::addRow("secondary text") << w.secondaryText;
        QTest::addRow("muted text") << w.mutedText;
        QTest::addRow("success") << w.success;
        QTest::addRow("warning") << w.warning;
        QTest::addRow("danger") << w.danger;
        QTest::addRow("info") << w.info;
    }
    void darkWordsReadOnEveryDarkGround()
    {
        QFETCH(QColor, word);
        const app::colmera::Scheme& dark = app::colmera::darkScheme();
        for (const QColor& ground : { dark.page, dark.surface, dark.raised, dark.field }) {
            const qreal ratio = testsupport::contrastRatio(word, ground);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3").arg(word.name(), ground.name()).arg(ratio)));
        }
    }

    // Screens name the words (and the core package its tokens) once; what they give is
    // the installed theme's. Snack bars keep the saturated words under their white text.
    void wordsFollowTheInstalledTheme()
    {
        using namespace app::colmera;
        app::applyColmeraTheme(app::colmeraDarkTheme());
        QCOMPARE(success, darkWords.success);
        QCOMPARE(core::ql::danger, darkWords.danger);
        QCOMPARE(mutedText, darkScheme().mutedText);
        QCOMPARE(accent, lightWords.accent);
        QCOMPARE(platform::ui::snackColor(platform::ui::SnackTone::Error), lightWords.danger);
        // A filled button under white text takes the saturated word in the dark theme.
        QCOMPARE(fillUnderWhite(success), lightWords.success);
        QVERIFY(testsupport::contrastRatio(Qt::white, fillUnderWhite(danger)) >= 4.5);
        QCOMPARE(fillUnderWhite(darkScheme().surface), darkScheme().surface);
        app::applyColmeraTheme(app::colmeraTheme());
        QCOMPARE(success, lightWords.success);
        QCOMPARE(fillUnderWhite(success), lightWords.success);
        QCOMPARE(core::ql::danger, lightWords.danger);
        QCOMPARE(accent, lightScheme().accent);
    }

    // Accent text and a field's placeholder read at 4.5:1 on the cards and fields of both
    // themes (a style-sheet text colour used to draw placeholders at half strength).
    void accentTextAndPlaceholdersRead()
    {
        using namespace app::colmera;
        for (const bool dark : { false, true }) {
            app::applyColmeraTheme(dark ? app::colmeraDarkTheme() : app::colmeraTheme());
            for (const QColor& ground : { scheme().surface, scheme().page, scheme().raised })
                QVERIFY2(testsupport::contrastRatio(accentText(), ground) >= 4.5, dark ? "dark" : "light");
            QLineEdit field;
            field.setPlaceholderText(QStringLiteral("Search"));
            field.ensurePolished();
            const QColor placeholder = field.palette().color(QPalette::PlaceholderText);
            QCOMPARE(placeholder.alpha(), 255);
            QVERIFY2(testsupport::contrastRatio(placeholder, scheme().surface) >= 4.5, dark ? "dark" : "light");
        }
        app::applyColmeraTheme(app::colmeraTheme());
    }
};

QUILLORA_TEST(TestThemeWords)
#include "test_theme_words.moc"
