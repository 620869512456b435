// The status and accent words follow the installed theme, and the dark ones read on
// every ground of the dark theme.

#include "app/core/theme/ql_tokens.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/widgets/flat_looks.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/contrast.h"
#include "tests/support/test_registry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestThemeColors : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { app::applyColmeraTheme(app::colmeraTheme()); }

    // Each theme's words read on every ground of their theme; white text reads on the
    // fills that carry it.
    void wordsReadOnEveryGroundOfTheirTheme_data()
    {
        QTest::addColumn<QColor>("word");
        QTest::addColumn<bool>("dark");
        for (const bool dark : { false, true }) {
            const app::colmera::ThemeColors& w = dark ? app::colmera::darkColors : app::colmera::lightColors;
            const char* theme = dark ? "dark" : "light";
            QTest::addRow("%s accent", theme) << w.accent << dark;
            QTest::addRow("%s secondary text", theme) << w.secondaryText << dark;
            QTest::addRow("%s muted text", theme) << w.mutedText << dark;
            QTest::addRow("%s success", theme) << w.success << dark;
            QTest::addRow("%s warning", theme) << w.warning << dark;
            QTest::addRow("%s danger", theme) << w.danger << dark;
            QTest::addRow("%s info", theme) << w.info << dark;
            QTest::addRow("%s review", theme) << w.review << dark;
        }
    }
    void wordsReadOnEveryGroundOfTheirTheme()
    {
        QFETCH(QColor, word);
        QFETCH(bool, dark);
        const app::colmera::Scheme& s = dark ? app::colmera::darkScheme() : app::colmera::lightScheme();
        const QList<QColor> grounds = dark ? QList<QColor> { s.page, s.surface, s.raised, s.field }
                                           : QList<QColor> { s.page, s.surface, s.field, app::colmera::chipFill };
        for (const QColor& ground : grounds) {
            const qreal ratio = testsupport::contrastRatio(word, ground);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3").arg(word.name(), ground.name()).arg(ratio)));
        }
        QVERIFY(testsupport::contrastRatio(Qt::white, app::colmera::fillUnderWhite(word)) >= 4.5);
    }

    // Accent text reads on the cards and pages of both themes, and its fill under white
    // text stays the saturated accent.
    void accentInkReadsInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }
    void accentInkReadsInBothThemes()
    {
        QFETCH(bool, dark);
        using namespace app::colmera;
        app::applyColmeraTheme(dark ? app::colmeraDarkTheme() : app::colmeraTheme());
        const Scheme& s = scheme();
        for (const QColor& ground : { s.page, s.surface, s.field }) {
            const qreal ratio = testsupport::contrastRatio(accentInk(), ground);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3").arg(accentInk().name(), ground.name()).arg(ratio)));
        }
        QCOMPARE(fillUnderWhite(accentInk()), lightColors.accent);
    }

    // Screens name the words (and the core package its tokens) once; what they give is
    // the installed theme's. Snack bars keep the saturated words under their white text.
    void wordsFollowTheInstalledTheme()
    {
        using namespace app::colmera;
        app::applyColmeraTheme(app::colmeraDarkTheme());
        QCOMPARE(success, darkColors.success);
        QCOMPARE(core::ql::danger, darkColors.danger);
        QCOMPARE(mutedText, darkScheme().mutedText);
        QCOMPARE(accent, lightColors.accent);
        QCOMPARE(platform::ui::snackColor(platform::ui::SnackTone::Error), lightColors.danger);
        // A filled button under white text takes the saturated word in the dark theme.
        QCOMPARE(fillUnderWhite(success), lightColors.success);
        QVERIFY(testsupport::contrastRatio(Qt::white, fillUnderWhite(danger)) >= 4.5);
        QCOMPARE(fillUnderWhite(darkScheme().surface), darkScheme().surface);
        // The accent as a text colour is the dark theme's accent there, alpha kept.
        QCOMPARE(textWord(accent), darkColors.accent);
        QCOMPARE(textWord(withOpacity(accent, 0.5)).alpha(), withOpacity(accent, 0.5).alpha());
        QCOMPARE(textWord(success), success);
        QCOMPARE(textWord(deepGreen), darkScheme().green);
        app::applyColmeraTheme(app::colmeraTheme());
        QCOMPARE(textWord(accent), lightColors.accent);
        QCOMPARE(success, lightColors.success);
        QCOMPARE(fillUnderWhite(success), lightColors.success);
        QCOMPARE(core::ql::danger, lightColors.danger);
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
                const qreal ratio = testsupport::contrastRatio(accentInk(), ground);
                QVERIFY2(ratio >= 4.5,
                    qPrintable(QStringLiteral("%1 on %2: %3").arg(accentInk().name(), ground.name()).arg(ratio)));
            }
        }
        QVERIFY(testsupport::contrastRatio(accent, darkScheme().surface) < 4.5);
    }

    // The selected row of a drop-down list and a turned-off submit button keep readable
    // text in both themes, also when the theme is switched while they are open.
    void selectedRowsAndDisabledSubmitRead_data()
    {
        QTest::addColumn<bool>("builtDark");
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false << false;
        QTest::addRow("dark") << true << true;
        QTest::addRow("light to dark") << false << true;
        QTest::addRow("dark to light") << true << false;
    }
    void selectedRowsAndDisabledSubmitRead()
    {
        QFETCH(bool, builtDark);
        QFETCH(bool, dark);
        {
            app::applyColmeraTheme(builtDark ? app::colmeraDarkTheme() : app::colmeraTheme());
            QWidget page;
            auto* box = new QComboBox(&page);
            box->addItems({ QStringLiteral("All branches"), QStringLiteral("Downtown") });
            auto* submit = new QPushButton(QStringLiteral("Save"), &page);
            app::paintSubmitButton(submit);
            submit->setEnabled(false);
            page.show();
            QCoreApplication::processEvents();
            app::applyColmeraTheme(dark ? app::colmeraDarkTheme() : app::colmeraTheme());
            box->showPopup();
            QCoreApplication::processEvents();
            // The selected row as drawn: its ground, and the text pixel farthest from it.
            QAbstractItemView* list = box->view();
            const QImage rows = list->viewport()->grab().toImage();
            const QRect rect = list->visualRect(list->currentIndex()) & rows.rect();
            const QColor ground = rows.pixelColor(rect.left() + 2, rect.center().y());
            qreal row = 1;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    row = std::max(row, testsupport::contrastRatio(rows.pixelColor(x, y), ground));
            box->hidePopup();
            QVERIFY2(row >= 4.5, qPrintable(QStringLiteral("selected row %1 (dark %2)").arg(row).arg(dark)));
            QImage shot = submit->grab().toImage();
            const QColor fill = shot.pixelColor(shot.width() / 2, 3);
            const qreal off = testsupport::contrastRatio(Qt::white, fill);
            QVERIFY2(off >= 4.5, qPrintable(QStringLiteral("disabled submit %1 (dark %2)").arg(off).arg(dark)));
        }
    }

    // A field whose style sheet sets its text colour keeps a readable, opaque placeholder
    // after it is polished again (a move to another parent, being shown).
    void placeholderStaysReadable()
    {
        for (const bool dark : { false, true }) {
            app::applyColmeraTheme(dark ? app::colmeraDarkTheme() : app::colmeraTheme());
            QWidget first, second;
            auto* field = new QLineEdit(&first);
            field->setStyleSheet(QStringLiteral("QLineEdit{color:%1;}").arg(app::colmera::scheme().ink.name()));
            field->setPlaceholderText(QStringLiteral("Name"));
            first.show();
            QCoreApplication::processEvents();
            field->setParent(&second);
            second.show();
            QCoreApplication::processEvents();
            const QColor placeholder = field->palette().color(QPalette::PlaceholderText);
            QCOMPARE(placeholder.alpha(), 255);
            QVERIFY(testsupport::contrastRatio(placeholder, field->palette().color(QPalette::Base)) >= 4.5);
        }
    }
};

QUILLORA_TEST(TestThemeColors)
#include "test_theme_colors.moc"
