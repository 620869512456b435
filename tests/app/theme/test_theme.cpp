/*
 * Covers the theme layer and the small widgets built on it: type styles, palettes, currency and
 * percentage texts, the sales curve, form parts, tap handling, photo dialogs and the brand marks.
 * Most checks ask a widget or helper for the colour, text or geometry it has worked out; where
 * only the drawing can tell, the widget is grabbed and its pixels are read. Language and theme are
 * global state that several tests change, so cleanup() puts English and the light theme back after
 * every test.
 */
#include "app/app_state.h"
#include "app/core/widgets/name_field.h"
#include "app/core/widgets/qc_kit.h"
#include "app/core/widgets/ql_components.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/colmera_type.h"
#include "app/theme/fonts.h"
#include "app/widgets/brand_marks.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/text_block.h"
#include "tests/support/contrast.h"
#include "tests/support/test_registry.h"

#include "platform/ui/bottom_sheet.h"
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void init() { platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>()); }
    // The language is reset while the test's own preference store is still installed; the store is
    // removed last.
    void cleanup()
    {
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        app::applyColmeraTheme(app::colmeraTheme());
        platform::setPrefs(nullptr);
    }

    void typeTokens()
    {
        const app::TextStyle d = app::ColmeraType::display(19);
        QCOMPARE(d.color, app::colmera::ink);
        QCOMPARE(d.family, QStringLiteral("Plus Jakarta Sans"));
        QCOMPARE(d.weight, int(QFont::ExtraBold));
        // Passing a colour may change nothing but the colour: size, letter spacing and line height
        // must stay those of the default style.
        const app::TextStyle red = app::ColmeraType::display(19, app::colmera::danger);
        QCOMPARE(red.color, app::colmera::danger);
        QCOMPARE(red.size, d.size);
        QCOMPARE(red.letterSpacing, d.letterSpacing);
        QCOMPARE(red.lineHeight, d.lineHeight);
        QVERIFY(app::ColmeraType::numeral(Qt::white, 32).tabular);
        QCOMPARE(app::Qora::muted().color, app::colmera::mutedText);
        QCOMPARE(app::Qora::head().weight, int(QFont::Bold));
        QCOMPARE(app::Qora::body().size, 0.0); // sized by the caller
    }

    // Figures are tabular, and a narrow digit stands in the middle of its cell rather than
    // at its start (which left a gap after every "1" of a big figure): the "1" of "818"
    // is centred where the middle "8" of "888" is, within the glyph's own off-centre ink.
    void tabularNarrowDigitIsCentred()
    {
        app::loadBundledFonts();
        QFont f(QStringLiteral("Plus Jakarta Sans"));
        f.setWeight(QFont::ExtraBold);
        f.setPixelSize(48);
        const QFontMetricsF fm(f);
        const qreal cell = fm.horizontalAdvance(QLatin1Char('8'));
        // The spare width a "1" leaves in a cell as wide as an "8". If it were under about 4
        // pixels, a centred and a left-aligned digit could not be told apart, hence the check that
        // follows.
        const qreal pad = cell - fm.horizontalAdvance(QLatin1Char('1'));
        QVERIFY2(pad > 4, "the figures' face has a narrow 1");
        // Draws the text and returns its inked columns as runs of first and last x. The corner
        // pixel stands for the background, and any other colour counts as ink. Ink in columns 3,
        // 4, 5 and 9 gives (3,5) and (9,9), so glyphs that do not touch come out as separate runs.
        const auto inkRuns = [&](const QString& text) {
            platform::ui::TextBlock block(text);
            block.setTextFont(f);
            block.setWrap(false);
            block.setTabular(true);
            block.resize(300, 70);
            const QImage img = block.grab().toImage();
            const QRgb ground = img.pixel(0, 0);
            QList<QPair<int, int>> runs; // columns with ink, as runs
            for (int x = 0; x < img.width(); ++x) {
                bool ink = false;
                for (int y = 0; y < img.height() && !ink; ++y)
                    ink = img.pixel(x, y) != ground;
                // Starts a new run when the previous column had no ink; otherwise the branch below
                // stretches the last run to this column.
                if (ink && (runs.isEmpty() || runs.last().second != x - 1))
                    runs.append({ x, x });
                else if (ink)
                    runs.last().second = x;
            }
            return runs;
        };
        // The centre of the second of three digits, or -1 when the digits did not separate into
        // exactly three runs. The check that both values are positive catches that case.
        const auto middleInk = [&](const QString& text) {
            const auto runs = inkRuns(text);
            return runs.size() == 3 ? (runs[1].first + runs[1].second) / 2.0 : -1.0;
        };
        const qreal eight = middleInk(QStringLiteral("888"));
        const qreal one = middleInk(QStringLiteral("818"));
        // A leading "1" is centred in its cell too, not drawn at its start with the gap after.
        const auto leading8 = inkRuns(QStringLiteral("8.5"));
        // Three runs are expected here as well: the digit, the decimal point and the 5.
        const auto leading1 = inkRuns(QStringLiteral("1.5"));
        QCOMPARE(leading8.size(), 3);
        QCOMPARE(leading1.size(), 3);
        const qreal lead8 = (leading8[0].first + leading8[0].second) / 2.0;
        const qreal lead1 = (leading1[0].first + leading1[0].second) / 2.0;
        // A "1" drawn at the start of its cell would sit about pad/2 to the left of the centre.
        // Allowing pad/4 catches that and still forgives a glyph whose ink is slightly off centre.
        QVERIFY2(qAbs(lead8 - lead1) < pad / 4,
            qPrintable(QStringLiteral("8.5 %1, 1.5 %2").arg(lead8).arg(lead1)));
        QVERIFY(eight > 0 && one > 0);
        QVERIFY2(qAbs(eight - one) < pad / 4,
            qPrintable(QStringLiteral("888 %1, 818 %2, pad %3").arg(eight).arg(one).arg(pad)));
    }

    void darkThemeRestylesWidgetsAndComponents()
    {
        const app::ColmeraTheme light = app::colmeraTheme();
        const app::ColmeraTheme dark = app::colmeraDarkTheme();
        QVERIFY(!light.dark && dark.dark);
        QCOMPARE(light.palette.color(QPalette::Window), app::colmera::paper);
        QCOMPARE(dark.palette.color(QPalette::Window), app::colmera::darkBackground);
        QCOMPARE(dark.palette.color(QPalette::WindowText), app::colmera::darkText);
        // Selections keep white text readable; links read on the dark page.
        QVERIFY(testsupport::contrastRatio(Qt::white, dark.palette.color(QPalette::Highlight)) >= 4.5);
        QVERIFY(testsupport::contrastRatio(dark.palette.color(QPalette::Link), app::colmera::darkSurface) >= 4.5);
        // The shared top bar and the text styles take the installed theme's roles.
        app::applyColmeraTheme(dark);
        QVERIFY(app::colmera::scheme().dark);
        QCOMPARE(app::ColmeraType::display(19).color, app::colmera::darkText);
        QCOMPARE(core::QlText::caption().color, app::colmera::darkMutedText);
        {
            app::AppTopBar bar(QStringLiteral("Anything"));
            bar.resize(300, app::TopBarFrame::kPreferredHeight);
            const QImage shot = bar.grab().toImage();
            QCOMPARE(QColor(shot.pixel(150, 80)), app::colmera::darkBackground);
        }
        app::applyColmeraTheme(light);
        QVERIFY(!app::colmera::scheme().dark);
        app::AppTopBar bar(QStringLiteral("Anything"));
        bar.resize(300, app::TopBarFrame::kPreferredHeight);
        const QImage shot = bar.grab().toImage();
        QCOMPARE(QColor(shot.pixel(150, 80)), app::colmera::paper);
        // The bottom pixel row of the bar is its dividing line, so its colour is checked apart
        // from the surface.
        QCOMPARE(QColor(shot.pixel(150, app::TopBarFrame::kPreferredHeight - 1)), app::colmera::line);
    }

    void qcEgp_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // Arabic writes its own currency word (direction marks aside, see below).
        for (const char* lang : { "en", "ar" }) {
            const QString cur = QLatin1String(lang) == QLatin1String("ar") ? QStringLiteral("ج.م ") : QStringLiteral("EGP ");
            // Amounts are shown in whole pounds with halves rounded up: 1234.5 becomes 1,235.
            QTest::addRow("%s half up", lang) << lang << 1234.5 << cur + QStringLiteral("1,235");
            QTest::addRow("%s zero", lang) << lang << 0.0 << cur + QStringLiteral("0");
            QTest::addRow("%s negative", lang) << lang << -50.0 << cur + QStringLiteral("-50");
            // -0.4 rounds to zero and must lose its minus sign, or the screen would read "-0".
            QTest::addRow("%s minus zero", lang) << lang << -0.4 << cur + QStringLiteral("0");
            QTest::addRow("%s millions", lang) << lang << 1234567.0 << cur + QStringLiteral("1,234,567");
        }
    }
    void qcEgp()
    {
        QFETCH(QString, language);
        QFETCH(double, amount);
        QFETCH(QString, text);
        app::AppState::instance().setLanguage(language);
        QString shown = core::qcEgp(amount);
        // The isolates and marks that keep the figure whole in a right-to-left line.
        static const QRegularExpression marks(QStringLiteral("[\\x{200E}\\x{2066}-\\x{2069}]"));
        // remove() changes shown in place, so the invisible marks (U+200E and U+2066 to U+2069)
        // are gone before the comparison. The expected texts can then be written plainly for both
        // languages.
        QCOMPARE(shown.remove(marks), text);
        // No amount at all shows a dash, which keeps it apart from a real zero.
        QCOMPARE(core::qcEgp(std::nullopt), QStringLiteral("—"));
    }

    void deltaAndSeverity()
    {
        // The sign is carried by the arrow and the colour, so the text holds the rounded size
        // only: -12.6 gives 13%. The last argument picks the colour variant for dark surfaces.
        const auto down = core::qlDeltaLook(-12.6, false, false);
        QVERIFY(down.arrow && !down.up);
        QCOMPARE(down.text, QStringLiteral("13%"));
        QCOMPARE(down.color, core::ql::danger);
        QCOMPARE(core::qlDeltaLook(-12.6, false, true).color, core::ql::redOnDark);
        // Zero counts as up and takes the success colour, so an unchanged figure is not shown as a
        // loss.
        const auto flat = core::qlDeltaLook(0, false, false);
        QVERIFY(flat.up);
        QCOMPARE(flat.text, QStringLiteral("0%"));
        QCOMPARE(flat.color, core::ql::success);
        // The second argument asks for a neutral look: no arrow and a grey colour, even for a drop
        // of 40.
        const auto neutral = core::qlDeltaLook(-40, true, false);
        QVERIFY(!neutral.arrow);
        QCOMPARE(neutral.color, core::ql::secondaryText);
        QCOMPARE(core::qlDeltaLook(-40, true, true).color, core::ql::mutedOnDark);
        QCOMPARE(core::qlDeltaLook(-0.4, false, false).text, QStringLiteral("0%"));
        // A badge and a dot of the same severity must agree in colour, and the badge's background
        // is that colour at 10% opacity.
        for (auto s : { core::QlSeverity::critical, core::QlSeverity::attention, core::QlSeverity::info,
                 core::QlSeverity::good }) {
            core::QlBadge badge(QStringLiteral("x"), s);
            core::QlSeverityDot dot(s, 8);
            QCOMPARE(badge.color(), dot.color());
            QCOMPARE(badge.background(), app::colmera::withOpacity(dot.color(), 0.10));
        }
    }

    void salesCurve()
    {
        // One point makes no line, so the curve draws nothing and takes up no height, although the
        // comparison series has four points.
        auto one = std::make_shared<const QList<QPointF>>(QList<QPointF> { { 0, 5 } });
        auto many = std::make_shared<const QList<QPointF>>(
            QList<QPointF> { { 0, 0 }, { 5, 5 }, { 5, 5 }, { 10, 20 } });
        core::QlSalesCurve nothing(one, many, 44, Qt::green, Qt::gray);
        QVERIFY(nothing.drawsNothing());
        QCOMPARE(nothing.sizeHint().height() <= 0 || nothing.maximumHeight() == 0, true);
        // All values are zero here, so scaling by the largest would divide by zero. The axis falls
        // back to 1, which puts x 0.5 halfway across a width of 100.
        auto zeros = std::make_shared<const QList<QPointF>>(QList<QPointF> { { 0, 0 }, { 0.5, 0 } });
        core::_CurvePainter flat(zeros, nullptr, Qt::green, Qt::gray);
        QCOMPARE(
            flat.place({ 0.5, 0 }, QSizeF(100, 44)), QPointF(50, 42)); // scaled against 1, 2 above the bottom
        core::_CurvePainter p(many, many, Qt::green, Qt::gray);
        // The largest x and y land on the right edge and 2 below the top. With the 2 kept free at
        // the bottom, a height of 44 leaves 40 for the curve.
        QCOMPARE(p.place({ 10, 20 }, QSizeF(100, 44)), QPointF(100, 2));
        // The repeated point (5,5)->(5,5) draws no dash; every dash is at most 3 long.
        const auto dashes = p.ghostDashes(QSizeF(100, 44));
        QVERIFY(!dashes.isEmpty());
        for (const QLineF& d : dashes) {
            QVERIFY(d.length() > 0);
            // The small excess over 3 allows for floating-point error in the dash ends.
            QVERIFY(d.length() <= 3.0001);
        }
        // This painter differs from p in its line colour only and still asks for no repaint: the
        // comparison looks at the point lists, not at the colour.
        core::_CurvePainter same(many, many, Qt::red, Qt::gray);
        QVERIFY(!same.shouldRepaint(p));
        auto copy = std::make_shared<const QList<QPointF>>(*many);
        QVERIFY(
            core::_CurvePainter(copy, many, Qt::green, Qt::gray).shouldRepaint(p)); // identity, not contents

        // Time runs toward the reading end: today's end dot (the latest point) sits at the
        // right in English and at the left in Arabic.
        for (const bool rtl : { false, true }) {
            core::QlSalesCurve curve(many, nullptr, 44, Qt::green, Qt::gray);
            curve.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
            curve.resize(100, 44);
            const QImage shot = curve.grab().toImage();
            const auto isDot = [&](int x) {
                // Row 3 is near the top because the latest point is also the highest and so lies
                // at y 2. Both edges are probed: the dot must be at one and missing at the other.
                const QColor c = shot.pixelColor(x, 3);
                return c.green() > 200 && c.red() < 90 && c.blue() < 90;
            };
            QVERIFY2(isDot(rtl ? 1 : 98) && !isDot(rtl ? 98 : 1), rtl ? "right to left" : "left to right");
        }
    }

    void formKit()
    {
        QList<QVariant> picked;
        // The selected value 9 is not among the options. Nothing is marked then, and the segment
        // does not fall back to the first option.
        core::QcSegment seg({ { 1, QStringLiteral("Food") }, { 2, QStringLiteral("Drink") } }, 9,
            [&](const QVariant& v) { picked << v; });
        QCOMPARE(seg.selectedFlags(), (QList<bool> { false, false }));
        core::QcSegment seg2({ { 1, QStringLiteral("Food") }, { 2, QStringLiteral("Drink") } }, 2,
            [&](const QVariant& v) { picked << v; });
        // Index 1 is the option with value 2, which is already selected. Each tap still reports
        // it, so callers must cope with the same choice arriving twice.
        seg2.tap(1);
        seg2.tap(1);
        QCOMPARE(picked, (QList<QVariant> { 2, 2 }));

        int taps = 0;
        // The true flag marks the button as busy. It then refuses taps, hides its label and fades
        // its background to half opacity.
        core::QcPrimaryButton busy(
            QStringLiteral("Save"), [&] { ++taps; }, true, platform::ui::Glyph::Check);
        QVERIFY(!busy.enabledForTap());
        QVERIFY(!busy.showsLabel());
        QCOMPARE(busy.background(), app::colmera::withOpacity(core::ql::deepGreen, 0.5));
        // Without a callback the secondary button takes the muted border and label colours, so it
        // looks as inactive as it is.
        core::QcSecondaryButton off(QStringLiteral("Export"));
        QCOMPARE(off.borderColor(), core::ql::line);
        QCOMPARE(off.labelColor(), core::ql::mutedText);

        core::QcRow::Options o;
        // Blank and empty lines are dropped and leave no gap, so only the title remains. An empty
        // flag reason likewise shows no flag.
        o.lines = { QStringLiteral("  "), QString() };
        o.flagReason = QString();
        core::QcRow row(QStringLiteral("Void #1"), core::QlSeverity::good, o);
        QCOMPARE(row.shownLines(), QStringList { QStringLiteral("Void #1") });
        QVERIFY(!row.flagShown());

        // Two lines are requested, yet the numeric flag wins and the editor remains a single-line
        // one.
        core::QcField amount(QStringLiteral("0"), QString(), true, 2);
        QVERIFY(qobject_cast<QLineEdit*>(amount.editor())); // numeric stays a one-line number field
        QVERIFY(amount.editor()->inputMethodHints() & Qt::ImhFormattedNumbersOnly);
    }

    void nameField()
    {
        const QStringList names { "Omar Adel", "Adel Omar", "Mona Samir" };
        // A search of blanks only counts as no search and offers the whole list in its own order.
        QCOMPARE(core::offeredNames(names, QStringLiteral("   ")), names);
        // The match ignores case and may begin anywhere in the name, so "adel" finds it both as
        // first and as last name.
        QCOMPARE(
            core::offeredNames(names, QStringLiteral("adel")), (QStringList { "Omar Adel", "Adel Omar" }));
        // A blank after the fragment is part of the search.
        QCOMPARE(core::offeredNames(names, QStringLiteral("adel ")), QStringList { "Adel Omar" });
        QCOMPARE(core::offeredNames(names, QStringLiteral("ZZ")), QStringList());
        auto* edit = new QLineEdit;
        // Without names to offer there is no arrow, but the field still takes free text.
        core::NameAutocompleteField none(edit, {}, QStringLiteral("Full name of the person who signed"));
        QVERIFY(!none.hasArrow());
        edit->setText(QStringLiteral("typed"));
        QCOMPARE(edit->text(), QStringLiteral("typed"));
        auto* edit2 = new QLineEdit;
        core::NameAutocompleteField some(edit2, names, QStringLiteral("Pick a name or type a new one"));
        QVERIFY(some.hasArrow());
        edit2->setText(QStringLiteral("om"));
        // Picking replaces the whole typed fragment: "om" becomes "Mona Samir", not a mixture of
        // the two.
        some.pick(QStringLiteral("Mona Samir"));
        QCOMPARE(edit2->text(), QStringLiteral("Mona Samir"));
    }

    void tappable()
    {
        int taps = 0;
        // A real button as the child shows that the wrapper takes the click and the child does not
        // get it as well.
        auto* inner = new QPushButton(QStringLiteral("inner"));
        int innerClicks = 0;
        connect(inner, &QPushButton::clicked, this, [&] { ++innerClicks; });
        core::Tappable t(
            inner, [&] { ++taps; }, 12);
        t.resize(120, 40);
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        // childAt() gives the topmost widget at that point, which is what a real click would hit.
        QWidget* top = t.childAt(60, 20);
        QVERIFY(top && top != inner); // the ripple layer lies above the child
        QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(60, 20));
        QCOMPARE(taps, 1);
        QCOMPARE(innerClicks, 0);
        core::Tappable round(
            new QWidget, [] {}, 30, true);
        round.resize(40, 80);
        // A round tappable ignores the radius of 30 and clips to a circle as wide as its shorter
        // side, centred: in 40 by 80 that is 40 across, starting at y (80 - 40) / 2 = 20.
        QCOMPARE(round.clipPath().boundingRect(), QRectF(0, 20, 40, 40));
        // An empty callback leaves the widget without a tap.
        core::Tappable idle(new QWidget, {}, 8);
        QVERIFY(!idle.hasTap());
    }

    void photoViewerAndSourceSheet()
    {
        // The host has to be shown first, because isVisible() on the viewer's parts is true only
        // when their parents are visible too.
        QWidget host;
        host.resize(400, 700);
        host.show();
        bool closed = false;
        // An address that is not a usable photo must bring up the broken-image placeholder, and
        // the viewer must still close and report it.
        QDialog* viewer
            = core::showQcPhoto(&host, QStringLiteral("javascript:alert(1)"), [&] { closed = true; });
        QVERIFY(viewer->findChild<QWidget*>(QStringLiteral("photoBroken"))->isVisible());
        viewer->findChild<QToolButton*>(QStringLiteral("photoClose"))->click();
        QVERIFY(closed);
        // Two levels of optional tell three cases apart: outer empty means the callback never ran,
        // inner empty means the sheet was dismissed, and a value means a source was picked.
        std::optional<std::optional<platform::pickers::ImageSource>> got;
        auto* sheet = core::showQcSourceSheet(&host, QStringLiteral("Camera"), QStringLiteral("Gallery"),
            QStringLiteral("Upload void slip"), [&](auto s) { got = s; });
        sheet->reject(); // dismissed without a choice
        QVERIFY(got && !*got);
        // Cleared so that the second check cannot pass on the answer left from the first sheet.
        got.reset();
        sheet = core::showQcSourceSheet(&host, QStringLiteral("Camera"), QStringLiteral("Gallery"),
            QStringLiteral("Upload void slip"), [&](auto s) { got = s; });
        // The space key must choose the entry just as a tap does, so the sheet can be used without
        // a pointer.
        QTest::keyClick(sheet->findChild<core::Tappable*>(QStringLiteral("sourceGallery")), Qt::Key_Space);
        QVERIFY(got && *got == platform::pickers::ImageSource::Gallery);
    }

    void brandMarks()
    {
        app::BrandLockup lockup(30);
        // The logo is 2.6 times the given size in height, 30 giving 78, and its width follows the
        // picture's proportions.
        QCOMPARE(lockup.logoSize().height(), 78.0);
        QVERIFY(qAbs(lockup.logoSize().width() - 120.5) < 0.1);
        QVERIFY(!QImage(QStringLiteral(":/assets/icon/logo.png")).isNull());
        app::BrandWordmark mark(32);
        QCOMPARE(mark.second(), QStringLiteral("ora"));
        QCOMPARE(mark.wordFont().weight(), QFont::ExtraBold);
        // The wordmark built under English is kept: its text, font family and weight must follow
        // the language when asked again.
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        QCOMPARE(mark.first(), QStringLiteral("كويل"));
        QCOMPARE(mark.wordFont().families().first(), QStringLiteral("Cairo"));
        QCOMPARE(mark.wordFont().weight(), QFont::Bold);
        // Still at the middle when motion is reduced; glow A moves 16 down from v=0 to 1.
        app::AuroraBackground aurora;
        aurora.show();
        QVERIFY(!aurora.animating());
        QCOMPARE(aurora.value(), 0.5);
        // The glows are computed from the size and the animation value alone, so both ends of the
        // movement can be compared without running it.
        const auto g0 = app::auroraGlows(400, 800, 0), g1 = app::auroraGlows(400, 800, 1);
        QCOMPARE(g1[0].box.top() - g0[0].box.top(), 16.0);
        QVERIFY(qAbs(g1[0].color.alphaF() - g0[0].color.alphaF() - 0.04) < 0.01);
        QCOMPARE(g1[1].box.bottom() - g0[1].box.bottom(), 12.0);
        // On a width of 400 the first glow reaches 120 past the right edge, so part of it lies
        // outside the widget.
        QCOMPARE(g0[0].box.right(), 520.0);
    }
};

QUILLORA_TEST(TestTheme)
#include "test_theme.moc"
