/*
 * Opens the sign-in screen in a 1024 by 700 window under the light and the dark theme and checks
 * that the page scrolls with a bar the eye can find. Contrast is measured in a picture of the
 * shown screen, so what counts is what was painted, not the colours a theme declares.
 */
#include "app/screens/auth/login_screen.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/fonts.h"
#include "platform/prefs/preference_store.h"
#include "tests/support/contrast.h"
#include "tests/support/test_registry.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

// At the smallest window the sign-in card runs past the fold: the page scrolls, and its
// bar shows on the dark aurora (the theme's faint ink handle did not).
class TestSignInSmallWindow : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        app::loadBundledFonts();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
    }
    void cleanup() { platform::setPrefs(nullptr); }

    void scrollsWithAVisibleBar_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }
    void scrollsWithAVisibleBar()
    {
        QFETCH(bool, dark);
        app::applyColmeraTheme(dark ? app::colmeraDarkTheme() : app::colmeraTheme());
        app::LoginScreen login;
        login.resize(1024, 700);
        login.show();
        QTest::qWait(100);
        // The scroll area is recognised by having a range to scroll; a null pointer after the loop
        // means that nothing ran past the fold.
        QScrollArea* scroll = nullptr;
        for (QScrollArea* a : login.findChildren<QScrollArea*>())
            if (a->verticalScrollBar()->maximum() > 0)
                scroll = a;
        QVERIFY2(scroll, "the card fits or does not scroll");
        QScrollBar* bar = scroll->verticalScrollBar();
        QVERIFY(bar->isVisible());
        const QImage shot = login.grab().toImage();
        const QPoint at = bar->mapTo(&login, QPoint(bar->width() / 2, 0));
        // The handle need not fill the bar's height, so every second row is sampled and the best
        // ratio against a pixel 24 to the left is kept.
        qreal best = 0;
        for (int y = at.y(); y < at.y() + bar->height(); y += 2) {
            const QColor handle = shot.pixelColor(at.x(), y);
            const QColor beside = shot.pixelColor(std::max(0, at.x() - 24), y);
            best = std::max(best, testsupport::contrastRatio(handle, beside));
        }
        QVERIFY2(best >= 2.0, qPrintable(QString::number(best)));
        app::applyColmeraTheme(app::colmeraTheme());
    }
};

QUILLORA_TEST(TestSignInSmallWindow)
#include "test_sign_in_small_window.moc"
