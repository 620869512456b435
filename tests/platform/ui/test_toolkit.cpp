/*
 * Checks the kit's smaller widgets on their own: segmented control, date and time pickers,
 * calendars, lazy list, refresh action, snack bars and text blocks. The tests set a widget up in
 * code, send it clicks or changed properties and compare what it then reports or paints. Text
 * layout is judged by relations between measurements and by rendered pixels, so that few checks
 * depend on the metrics of one font. The calendar tests change the application's default locale
 * and put it back before their first check, since a failed check leaves the function at once.
 */
#include "platform/ui/choice_chip.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/kit_colors.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/support/test_registry.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QCalendarWidget>
#include <QTest>
#include <QTextCharFormat>

#include <cmath>

// Qt Test runs the private slots in the order they are declared. The calendar rule installed in
// calendarPopupsAreDressed() is not taken back, so the picker tests stand before it and the tests
// after it run with the rule in place.
class TestToolkit : public QObject {
    Q_OBJECT

private slots:
    void segmentedReportsRepeatTaps()
    {
        // The control is never shown; the clicks are sent to it directly, so its size is all they
        // need.
        platform::ui::SegmentedControl seg(
            { QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month") });
        seg.resize(300, 36);
        QSignalSpy changed(&seg, &platform::ui::SegmentedControl::currentChanged);
        QSignalSpy activated(&seg, &platform::ui::SegmentedControl::activated);
        // Three segments share 300 pixels, 100 each, so x = 150 falls in the middle one, index 1.
        QTest::mouseClick(&seg, Qt::LeftButton, {}, QPoint(150, 18));
        QTest::mouseClick(&seg, Qt::LeftButton, {}, QPoint(150, 18));
        QCOMPARE(seg.currentIndex(), 1);
        // Only the first tap changes the selection, while activated reports both, so a caller can
        // act on a tap on the segment already chosen.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(activated.count(), 2);
        // Right to left: the first segment sits at the right edge.
        seg.setLayoutDirection(Qt::RightToLeft);
        // Mirrored, index 0 covers x from 200 to 300, so 280 hits it. Left to right the same point
        // would be index 2.
        QTest::mouseClick(&seg, Qt::LeftButton, {}, QPoint(280, 18));
        QCOMPARE(seg.currentIndex(), 0);
    }

    void dateBounds()
    {
        const QDate first(2026, 1, 1), last(2026, 12, 31);
        QCOMPARE(platform::ui::clampDate(QDate(2025, 6, 1), first, last), first);
        QCOMPARE(platform::ui::clampDate(QDate(2027, 6, 1), first, last), last);
        // A null date leaves that side open, so with two null bounds the date passes through
        // unchanged.
        QCOMPARE(platform::ui::clampDate(QDate(2026, 6, 1), QDate(), QDate()), QDate(2026, 6, 1));
        // The ends arrive in the wrong order, 9 May before 2 May, and come back swapped.
        const auto r = platform::ui::normalizeRange(QDate(2026, 5, 9), QDate(2026, 5, 2), first, last);
        QCOMPARE(r.first, QDate(2026, 5, 2));
        QCOMPARE(r.second, QDate(2026, 5, 9));

        // Opens with a complete range, so the first click below starts a new one and does not
        // extend 1 to 3 May.
        platform::ui::DateRangePickerDialog d(nullptr, QDate(2026, 5, 1), QDate(2026, 5, 3), first, last,
            QStringLiteral("Range"), QStringLiteral("OK"), QStringLiteral("Cancel"));
        d.clickDate(QDate(2026, 5, 20));
        d.clickDate(QDate(2026, 5, 10)); // the second click before the first still gives an ordered range
        QCOMPARE(d.range(), std::make_pair(QDate(2026, 5, 10), QDate(2026, 5, 20)));
        d.clickDate(QDate(2030, 1, 1)); // a new start, held within the bounds
        // Two clicks had completed the range, so the third dropped it and began again, with 2030
        // pulled back to the last allowed day.
        QCOMPARE(d.range().first, last);

        platform::ui::TimePickerDialog t(nullptr, QTime(23, 0), QTime(8, 0), QTime(18, 0),
            QStringLiteral("Time"), QStringLiteral("OK"), QStringLiteral("Cancel"));
        // The arguments are the time to show, the earliest and the latest, so 23:00 is held at
        // 18:00.
        QCOMPARE(t.time(), QTime(18, 0));
    }

    // The pickers' weekend is Friday and Saturday; Sunday is a working day.
    void pickersMarkTheEgyptianWeekend()
    {
        QWidget host;
        platform::ui::DatePickerDialog one(&host, QDate(2026, 12, 17), {}, {}, QStringLiteral("t"), QStringLiteral("OK"),
            QStringLiteral("Cancel"));
        platform::ui::DateRangePickerDialog range(&host, QDate(2026, 12, 1), QDate(2026, 12, 3), {}, {},
            QStringLiteral("t"), QStringLiteral("OK"), QStringLiteral("Cancel"));
        // Both pickers must give the same answer. Monday stands for a plain working day, and
        // Thursday and Sunday guard the two edges of the weekend.
        for (QCalendarWidget* c : { one.calendar(), range.calendar() }) {
            const QBrush workday = c->weekdayTextFormat(Qt::Monday).foreground();
            const QBrush friday = c->weekdayTextFormat(Qt::Friday).foreground();
            QVERIFY(friday != workday);
            QCOMPARE(c->weekdayTextFormat(Qt::Saturday).foreground(), friday);
            // Qt's own calendar marks Saturday and Sunday, so this fails if the default mark on
            // Sunday is left standing.
            QCOMPARE(c->weekdayTextFormat(Qt::Sunday).foreground(), workday);
            QCOMPARE(c->weekdayTextFormat(Qt::Thursday).foreground(), workday);
        }
    }

    // A calendar reads in the interface language: Arabic month and day names of Egypt with
    // the Latin digits of every other figure, English as English; the weekend and the days
    // of the neighbouring months take the installed colours, not the toolkit's red and grey.
    void calendarsFollowTheInterface_data()
    {
        QTest::addColumn<QLocale>("interface");
        QTest::addColumn<QString>("march");
        QTest::addColumn<QString>("friday");
        QTest::addRow("arabic") << QLocale(QLocale::Arabic, QLocale::Egypt) << QStringLiteral("مارس")
                                << QStringLiteral("الجمعة");
        QTest::addRow("english") << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("March")
                                 << QStringLiteral("Fri");
    }
    void calendarsFollowTheInterface()
    {
        QFETCH(QLocale, interface);
        QFETCH(QString, march);
        QFETCH(QString, friday);
        // A default-constructed QLocale is a copy of the current default, kept here to be
        // restored.
        const QLocale before;
        // Has to come before the dialog is built, because the dialog is told the language in no
        // other way.
        QLocale::setDefault(interface);
        QWidget host;
        platform::ui::DatePickerDialog d(&host, QDate(2026, 3, 5), {}, {}, QStringLiteral("t"), QStringLiteral("OK"),
            QStringLiteral("Cancel"));
        const QLocale shown = d.calendar()->locale();
        // The calendar's locale is copied out first, and the default goes back before the checks,
        // so that a failing row cannot leave its language to later tests.
        QLocale::setDefault(before);
        QCOMPARE(shown.standaloneMonthName(3), march);
        QCOMPARE(shown.dayName(Qt::Friday, QLocale::ShortFormat), friday);
        // Egyptian Arabic has its own digits in QLocale, so a plain copy of the interface locale
        // would fail the Arabic row here.
        QCOMPARE(shown.zeroDigit(), QStringLiteral("0"));
        // The first day still comes from the interface: Saturday for Egypt, Sunday for the United
        // States.
        QCOMPARE(d.calendar()->firstDayOfWeek(), interface.firstDayOfWeek());
        const auto& colors = platform::ui::uiColors();
        QCOMPARE(d.calendar()->weekdayTextFormat(Qt::Friday).foreground().color(), colors.primary);
        // QCalendarWidget keeps its day grid in an inner table view and draws the days outside the
        // shown month with the disabled text colour, so that palette entry is the one to check.
        const auto* view = d.calendar()->findChild<QTableView*>();
        QVERIFY(view);
        QCOMPARE(view->palette().color(QPalette::Disabled, QPalette::Text), colors.secondaryText);
    }

    // Date fields' own popups are dressed too once the rule is installed.
    void calendarPopupsAreDressed()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        platform::ui::installCalendarDress();
        // A bare calendar that no kit dialog has touched, so its Arabic names and Latin digits can
        // come only from the installed rule. Its locale is read after show(), and the default is
        // restored before the checks.
        QCalendarWidget popup;
        popup.show();
        const QLocale shown = popup.locale();
        QLocale::setDefault(before);
        QCOMPARE(shown.standaloneMonthName(1), QStringLiteral("يناير"));
        QCOMPARE(shown.zeroDigit(), QStringLiteral("0"));
    }

    void lazyListBuildsNoRowWidgets()
    {
        // The model offers its rows in pages of 200, so a view attached to it learns of 200 rows
        // and not of all 10000.
        platform::ui::LazyListModel model(nullptr, 200);
        int reads = 0;
        // Row data is asked for through this callback when it is needed. An invalid QVariant for
        // the other roles tells the view to use its defaults.
        model.setRows(10000, [&](int row, int role) -> QVariant {
            ++reads;
            return role == Qt::DisplayRole ? QVariant(QStringLiteral("Row %1").arg(row)) : QVariant();
        });
        QCOMPARE(model.rowCount(), 200);
        QVERIFY(model.canFetchMore({}));
        platform::ui::LazyListView view;
        int painted = 0;
        // Rows are 40 pixels high, so a view of 400 has about ten in sight.
        view.setRowPainter([&](QPainter&, const QRect&, int, bool, bool) { ++painted; }, 40);
        view.setModel(&model);
        view.resize(300, 400);
        view.show();
        // Nothing is painted before the window is exposed, and the count below would still be
        // zero.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        // Only the rows in sight are painted; no row is a widget of its own.
        QVERIFY(painted > 0);
        // This 40 counts calls and is not the row height: it leaves room for a few repaints of the
        // ten visible rows but not for a pass over the 200 loaded ones.
        QVERIFY2(painted <= 40, qPrintable(QString::number(painted)));
        // A widget for each visible row would bring the count to about ten.
        QVERIFY(view.viewport()->findChildren<QWidget*>().size() < 5);
        // Ends only because each fetch adds rows until canFetchMore() turns false.
        while (model.canFetchMore({}))
            model.fetchMore({});
        QCOMPARE(model.rowCount(), 10000);
    }

    void refreshIgnoresTriggersWhileBusy()
    {
        QWidget page;
        int runs = 0;
        platform::ui::RefreshAction refresh(&page, [&] { ++runs; });
        QCOMPARE(refresh.shortcut(), QKeySequence(Qt::Key_F5));
        refresh.trigger();
        refresh.setBusy(true);
        refresh.trigger();
        refresh.setBusy(false);
        refresh.trigger();
        // The first and third triggers ran. The one made while busy is dropped and not queued, or
        // ending the busy state would have brought the count to 3.
        QCOMPARE(runs, 2);
    }

    void snackBarsReplaceEachOther()
    {
        QWidget window;
        window.resize(400, 600);
        window.show();
        QCOMPARE(platform::ui::snackColor(platform::ui::SnackTone::Error), QColor(0xB9, 0x1C, 0x1C));
        QCOMPARE(platform::ui::snackColor(platform::ui::SnackTone::Warning), QColor(0xA0, 0x78, 0x08));
        QCOMPARE(platform::ui::snackColor(platform::ui::SnackTone::Success), QColor(0x2E, 0x7D, 0x57));
        bool acted = false;
        // The markup is there for the format check below: in a rich text label the tags would
        // vanish and the words turn bold.
        QPointer<platform::ui::SnackBar> first
            = platform::ui::showSnack(&window, platform::ui::SnackTone::Error,
                QStringLiteral("<b>Could not save</b>"), QStringLiteral("Retry"), [&] { acted = true; });
        QVERIFY(first);
        auto* label = first->findChild<QLabel*>(QStringLiteral("snackText"));
        // The format must be set outright, because QLabel's automatic mode would take this message
        // for rich text.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(first->geometry().bottom() <= window.height());
        first->findChild<QPushButton*>(QStringLiteral("snackAction"))->click();
        QVERIFY(acted);
        auto* second
            = platform::ui::showSnack(&window, platform::ui::SnackTone::Success, QStringLiteral("Saved"));
        auto* third
            = platform::ui::showSnack(&window, platform::ui::SnackTone::Warning, QStringLiteral("Missing"));
        QCOMPARE(platform::ui::SnackBar::current(&window), third);
        // A replaced bar has to be hidden at once, not when its time is up. It is read through a
        // plain pointer, so it also has to stay alive until the event loop runs again.
        QVERIFY(!second->isVisible());
    }

    // A body the host gains after the bar (a screen drawing itself once its failed read
    // ended) is not drawn over the bar; the bar's text takes the Arabic face too.
    void snackBarStaysOnTopOfLaterChildren()
    {
        QWidget window;
        window.resize(400, 600);
        window.show();
        auto* bar = platform::ui::showSnack(&window, platform::ui::SnackTone::Error, QStringLiteral("تعذر التحميل"));
        // Made after the bar and as large as the window, so Qt stacks it above the bar until
        // something raises the bar again.
        auto* body = new QWidget(&window);
        body->setGeometry(window.rect());
        body->show();
        // Lets the event loop run once, so the bar may also put itself back on top a moment later
        // and not only at once.
        QTest::qWait(1);
        // childAt() answers with the topmost child at the point, so getting the body here would
        // mean the bar is covered.
        QCOMPARE(window.childAt(bar->geometry().center()) == body, false);
        QCOMPARE(window.children().last(), bar);
        const QStringList families = bar->findChild<QLabel*>(QStringLiteral("snackText"))->font().families();
        QVERIFY(families.contains(platform::ui::uiColors().arabicFamily));
    }

    void textBlockFitsAndCuts()
    {
        QFont f;
        f.setPixelSize(19);
        platform::ui::TextBlock fit(QStringLiteral("EGP 12,345,678,901"));
        fit.setTextFont(f);
        fit.setFitWidth(true);
        fit.resize(60, 24);
        QVERIFY(fit.fitScale() < 1); // shrinks instead of wrapping
        fit.resize(1000, 24);
        QCOMPARE(fit.fitScale(), 1.0); // never grows

        platform::ui::TextBlock label(
            QStringLiteral("A label long enough to need more than two lines in a narrow tile"));
        label.setMaxLines(2);
        // Two lines at most, with 2 pixels of slack for rounding.
        QVERIFY(label.heightForWidth(80) <= 2 * QFontMetrics(label.textFont()).lineSpacing() + 2);
        // The label is never resized, so the width of 80 is known only from the heightForWidth()
        // call above; asked before it, this would speak of another width.
        QVERIFY(label.elided());

        // Arabic text takes the Arabic face first, so its taller letters are measured by it.
        QFont latin;
        // The Latin face comes first here. textFont() gives the order in use, which the block
        // rearranges to suit its text.
        latin.setFamilies({ QStringLiteral("DM Sans"), QStringLiteral("Cairo") });
        platform::ui::TextBlock mixed(QStringLiteral("Revenue"));
        mixed.setTextFont(latin);
        QCOMPARE(mixed.textFont().families().first(), QStringLiteral("DM Sans"));
        mixed.setText(QStringLiteral("الإيرادات"));
        QCOMPARE(mixed.textFont().families().first(), QStringLiteral("Cairo"));
        // Back to Latin text, back to the first order: the block must not lose the caller's font
        // list when it rearranges it.
        mixed.setText(QStringLiteral("Revenue"));
        QCOMPARE(mixed.textFont().families().first(), QStringLiteral("DM Sans"));

        platform::ui::TextBlock tab(QStringLiteral("1111"));
        tab.setTabular(true);
        platform::ui::TextBlock tab8(QStringLiteral("8888"));
        tab8.setTabular(true);
        // In many faces a 1 is narrower than an 8. Equal widths mean that each digit takes the
        // same advance, so figures line up in a column.
        QCOMPARE(tab.naturalWidth(), tab8.naturalWidth());
    }

    // A block asked again after a change answers for the change, not with the lines it was
    // laid out in before: the text, the width, the line limit and the font each count.
    void textBlockLinesFollowEachChange()
    {
        const QString longText = QStringLiteral("A label long enough to need more than two lines in a narrow tile");
        platform::ui::TextBlock b(longText);
        // The height of n lines is n - 1 line spacings plus the height of one line, rounded up to
        // a whole pixel. With a spacing of 24 and a height of 22, two lines make 46.
        const auto tall = [&b](int lines) {
            const QFontMetricsF fm(b.textFont());
            return int(std::ceil(fm.lineSpacing() * (lines - 1) + fm.height()));
        };
        // The unlimited height at width 80 is the yardstick for the rest, and it must exceed two
        // lines or the limit set below would cut nothing.
        const int wrapped = b.heightForWidth(80);
        QVERIFY(wrapped > tall(2));
        QVERIFY(!b.elided());
        b.setMaxLines(2);
        QCOMPARE(b.heightForWidth(80), tall(2));
        QVERIFY(b.elided());
        // Zero means no limit, so the full height returns and nothing is cut any more.
        b.setMaxLines(0);
        QCOMPARE(b.heightForWidth(80), wrapped);
        QVERIFY(!b.elided());
        // Same text, new width: lines remembered for 80 would give the wrong answer here.
        QCOMPARE(b.heightForWidth(2000), tall(1));
        b.setText(QStringLiteral("Short"));
        QCOMPARE(b.heightForWidth(80), tall(1));
        b.setText(longText);
        QFont big = b.textFont();
        big.setPixelSize(30);
        b.setTextFont(big);
        // Text, width and limit are as they were for the first measurement, so only the larger
        // font can make the block taller.
        QVERIFY(b.heightForWidth(80) > wrapped);
    }

    // Tabular figures change only the digits' advances: words among them are shaped and
    // ordered like in any other text block, in either direction.
    void tabularTextKeepsWordsAndOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("direction");
        // Each text is tried in both layout directions, and the row name carries the direction so
        // that a failure can be told apart.
        for (const int dir : { int(Qt::LeftToRight), int(Qt::RightToLeft) }) {
            const char* d = dir == Qt::LeftToRight ? "ltr" : "rtl";
            QTest::addRow("%s currency word", d) << QStringLiteral("ج.م") << dir;
            // The escapes are direction isolates and a no-break space. They leave no ink of their
            // own, and the word between them must keep its joined shape and its place.
            QTest::addRow("%s isolated currency word", d)
                << QStringLiteral("\u2067ج.م\u00A0\u2066\u2069\u2069") << dir;
            QTest::addRow("%s arabic words", d) << QStringLiteral("صافي المبيعات") << dir;
            QTest::addRow("%s latin words", d) << QStringLiteral("EGP net") << dir;
        }
    }
    void tabularTextKeepsWordsAndOrder()
    {
        QFETCH(QString, text);
        QFETCH(int, direction);
        QFont f;
        f.setFamilies({ QStringLiteral("Cairo"), QStringLiteral("DM Sans") });
        f.setPixelSize(22);
        // Renders the text with tabular figures on or off and everything else equal. None of the
        // texts holds a digit, so the two pictures should agree.
        const auto shot = [&](bool tabular) {
            platform::ui::TextBlock block(text);
            block.setTextFont(f);
            block.setWrap(false);
            block.setTabular(tabular);
            block.setLayoutDirection(Qt::LayoutDirection(direction));
            block.resize(220, 40);
            return block.grab().toImage();
        };
        // The same ink in the same place, give or take the sub-pixel start of the line.
        const auto ink = [](const QImage& img) {
            QRect box;
            int count = 0;
            // Takes the corner pixel as the ground, which holds while the text stays clear of the
            // top left corner.
            const QRgb ground = img.pixel(0, 0);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (img.pixel(x, y) != ground) {
                        // The box starts out null, and uniting a null rectangle with another gives
                        // the other, so the first inked pixel sets the box and later ones widen
                        // it.
                        box |= QRect(x, y, 1, 1);
                        ++count;
                    }
            return std::pair(box, count);
        };
        const auto [tabBox, tabInk] = ink(shot(true));
        const auto [plainBox, plainInk] = ink(shot(false));
        // Two empty pictures would agree on everything below, so there has to be some ink first.
        QVERIFY(plainInk > 0);
        // Words in another order or letters that no longer join would usually shift or stretch the
        // line, which shows at its left and right edges.
        QVERIFY2(std::abs(tabBox.left() - plainBox.left()) <= 1
                && std::abs(tabBox.right() - plainBox.right()) <= 1,
            qPrintable(QStringLiteral("tabular %1..%2, plain %3..%4")
                           .arg(tabBox.left())
                           .arg(tabBox.right())
                           .arg(plainBox.left())
                           .arg(plainBox.right())));
        // The amount of ink may differ by a tenth: with 500 inked pixels, by 50. This catches
        // changed letter shapes that happen to fill the same width.
        QVERIFY(std::abs(tabInk - plainInk) <= plainInk / 10);
    }
};

QUILLORA_TEST(TestToolkit)
#include "test_toolkit.moc"
