/*
 * Pins down the status chip, the stat tiles and their grid, and the tappable card. Chip tests go
 * from a status word to its colour, then measure whether that word can be read on its tint in each
 * theme. The grid is checked by cell arithmetic, while the tile and the card are shown first,
 * because their text fitting and clicks need a live widget. The theme is shared by the whole
 * process, so the test that changes it also puts it back.
 */
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/widgets/app_card.h"
#include "app/widgets/stat_tile.h"
#include "app/widgets/status_chip.h"
#include "app/core/widgets/tappable.h"
#include "platform/ui/text_block.h"
#include "tests/support/contrast.h"
#include "tests/support/test_registry.h"

#include <QTest>

class TestStatusAndGrid : public QObject {
    Q_OBJECT

private slots:
    void colorFor_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("color");
        // The expected colours are spelled out as numbers, so a changed shade fails here instead
        // of moving along with the code.
        const QColor green(0x27, 0x6B, 0x4B), amber(0x80, 0x60, 0x0A), red(0xB9, 0x1C, 0x1C), blue(0x1A, 0x4A, 0x7A),
            grey(0x6B, 0x63, 0x59);
        QTest::newRow("approved") << "approved" << green;
        QTest::newRow("case ignored") << "Approved" << green;
        // Words are matched anywhere in the status, so "inactive" takes the colour of "active",
        // and "unpaid" below that of "paid".
        QTest::newRow("inactive contains active") << "inactive" << green;
        QTest::newRow("unpaid contains paid") << "unpaid" << green;
        QTest::newRow("in stock") << "in stock" << green;
        QTest::newRow("draft order is amber") << "draft order" << amber;
        QTest::newRow("low stock") << "low stock" << amber;
        QTest::newRow("on leave") << "On Leave" << amber;
        // "absent" ends in "sent", so the red words have to be tried before that one.
        QTest::newRow("absent before sent") << "absent" << red;
        QTest::newRow("out of stock") << "out of stock" << red;
        QTest::newRow("expired") << "EXPIRED" << red;
        QTest::newRow("submitted") << "submitted" << blue;
        QTest::newRow("scheduled") << "scheduled" << blue;
        QTest::newRow("empty") << "" << grey;
        QTest::newRow("unknown") << "unknown" << grey;
    }
    void colorFor()
    {
        QFETCH(QString, status);
        QFETCH(QColor, color);
        QCOMPARE(app::StatusChip::colorFor(status), color);
    }

    void explicitColourWins()
    {
        app::StatusChip chip(QStringLiteral("approved"), QColor(Qt::magenta));
        QCOMPARE(chip.chipColor(), QColor(Qt::magenta));
    }

    // A chip's word reads at 4.5:1 on its own tint over a card in both themes, the
    // status words and an accent chip alike (the accent fill does not read on dark).
    void chipWordReadsOnItsTint_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("accent");
        // Two themes by six words make twelve rows; "accent" is not a status here but marks the
        // row whose chip gets the accent colour explicitly.
        for (const bool dark : { false, true })
            for (const char* status : { "approved", "pending", "rejected", "open", "unknown", "accent" })
                QTest::addRow("%s %s", dark ? "dark" : "light", status)
                    << dark << QString::fromLatin1(status) << (qstrcmp(status, "accent") == 0);
    }
    void chipWordReadsOnItsTint()
    {
        QFETCH(bool, dark);
        QFETCH(QString, status);
        QFETCH(bool, accent);
        // The theme has to be in place before the chip is built and the card's surface colour is
        // read.
        app::applyColmeraTheme(dark ? app::colmeraDarkTheme() : app::colmeraTheme());
        const app::StatusChip chip(status, accent ? std::optional<QColor>(app::colmera::accent) : std::nullopt);
        const auto* word = chip.findChild<platform::ui::TextBlock*>();
        QVERIFY(word);
        const QColor card = app::colmera::scheme().surface;
        const QColor c = chip.chipColor();
        // The tint is one tenth chip colour over nine tenths card, channel by channel: a card at
        // 1.0 under a chip colour at 0.2 gives 0.92.
        const QColor tint = QColor::fromRgbF(card.redF() * 0.9 + c.redF() * 0.1, card.greenF() * 0.9 + c.greenF() * 0.1,
            card.blueF() * 0.9 + c.blueF() * 0.1);
        const qreal ratio = testsupport::contrastRatio(word->color(), tint);
        // Put back before the ratio is judged, because a failing QVERIFY2 returns at once and
        // would leave the dark theme to later tests.
        app::applyColmeraTheme(app::colmeraTheme());
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3").arg(word->color().name(), tint.name()).arg(ratio)));
    }

    void gridGeometry()
    {
        QList<QWidget*> tiles;
        for (int i = 0; i < 8; ++i)
            tiles << new app::StatTile(QString::number(i), QStringLiteral("Tile"), platform::ui::Glyph::Info,
                                       QColor(Qt::black));
        // Eight tiles in 4 columns make two rows: 2 * 108 + 10 = 226.
        app::StatGrid grid(tiles, 4, 108, 10);
        QCOMPARE(grid.gridHeight(), 226);
        grid.resize(430, grid.gridHeight());
        QCOMPARE(grid.height(), 226);
        // (430 - 3 * 10) / 4 = 100 wide cells, filled row by row from the start.
        QCOMPARE(grid.cellRect(0), QRect(0, 0, 100, 108));
        // Index 5 is the second cell of the second row, so x = 100 + 10 and y = 108 + 10.
        QCOMPARE(grid.cellRect(5), QRect(110, 118, 100, 108));
        grid.setLayoutDirection(Qt::RightToLeft);
        // Right to left, the first cell sits against the right edge: 430 - 100 = 330.
        QCOMPARE(grid.cellRect(0), QRect(330, 0, 100, 108));
        // An empty grid takes no height at all, and a part-filled row counts as a full one: five
        // tiles in 4 columns give 2 * 92 + 8 = 192.
        QCOMPARE(app::StatGrid({}, 4, 108, 10).gridHeight(), 0);
        QCOMPARE(app::StatGrid({new QWidget, new QWidget, new QWidget, new QWidget, new QWidget}, 4, 92, 8).gridHeight(),
                 192);
    }

    void longFigureShrinks()
    {
        app::StatTile tile(QStringLiteral("EGP 123,456,789,000"), QStringLiteral("A label long enough to wrap twice and more"),
                           platform::ui::Glyph::Info, QColor(Qt::black));
        tile.resize(100, 108);
        tile.show();
        QCoreApplication::processEvents();
        QVERIFY(tile.valueText()->fitScale() < 1);
        // The label may wrap to two lines at most; the 4 extra pixels are slack for rounding and
        // leading.
        QVERIFY(tile.labelText()->heightForWidth(tile.labelText()->width())
                <= 2 * QFontMetrics(tile.labelText()->textFont()).lineSpacing() + 4);
    }

    void cardTapOnlyWithAction()
    {
        int taps = 0;
        app::AppCard plain(new QWidget);
        QVERIFY(!plain.tapTarget());
        app::AppCard tappable(new QWidget, app::AppCard::Options{{14, 14, 14, 14}, {}, [&] { ++taps; }});
        tappable.resize(200, 80);
        tappable.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tappable));
        core::Tappable* t = tappable.tapTarget();
        QVERIFY(t);
        QCOMPARE(t->radius(), app::AppCard::kRadius);
        // QTest delivers the click straight to the widget it is given, so the child covering the
        // point is chosen when there is one, as with a real click.
        QTest::mouseClick(t->childAt(10, 10) ? t->childAt(10, 10) : t, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(taps, 1);
    }
};

QUILLORA_TEST(TestStatusAndGrid)
#include "test_status_and_grid.moc"
