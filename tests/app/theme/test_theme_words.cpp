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

    // Accent text reads on the pages and cards of either theme, where the saturated
    // accent (kept for fills under white text) does not on dark cards.
    void accentTextReadsInBothThemes()
    {
        using namespace app::colmera;
        for (const bool dark : { false, true }) {
            app::applyColmeraTheme(dark ? app::colmeraDarkTheme() : app::colmeraTheme());
            for (const QColor& ground : { scheme().page, scheme().surface }) {
                const qreal ratio = testsupport::contrastRatio(accentText(), ground);
                QVERIFY2(ratio >= 4.5,
                    qPrintable(QStringLiteral("%1 on %2: %3").arg(accentText().name(), ground.name()).arg(ratio)));
            }
        }
        QVERIFY(testsupport::contrastRatio(accent, darkScheme().surface) < 4.5);
    }

    // A field whose style sheet sets its text colour keeps the theme's muted placeholder
    // after it is polished again (a move to another parent, being shown).
    void placeholderKeepsTheMutedWord()
    {
        for (const bool dark : { false, true }) {
            app::applyColmeraTheme(dark ? app::colmeraDarkTheme() : app::colmeraTheme());
            QWidget first, second;
            auto* field = new QLineEdit(&first);
            field->setStyleSheet(QStringLiteral("QLineEdit{color:%1;}").arg(app::colmera::scheme().ink.name()));
            field->setPlaceholderText(QStringLiteral("Name"));
            app::useThemePlaceholder(field);
            field->setParent(&second);
            second.show();
            QCOMPARE(field->palette().color(QPalette::PlaceholderText), app::colmera::scheme().mutedText);
            QVERIFY(testsupport::contrastRatio(field->palette().color(QPalette::PlaceholderText),
                        app::colmera::scheme().field) >= 4.5);
        }
    }
};

QUILLORA_TEST(TestThemeWords)
#include "test_theme_words.moc"
