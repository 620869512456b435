/*
 * Checks the app's shared screen furniture: top bars, help sheets, form dialogs, error and loading
 * panels, the right-to-left and offline wrappers, work deferred to the first paint, and the branch
 * chip. Each test pushes state in through AppState, a fake connectivity object, a key press or a
 * resize, pumps the event loop where the effect arrives later, and reads the result back from the
 * widget. AppState and the preference and connectivity objects are shared by the whole process, so
 * init() resets the language, help mode and store before each test, and tests that install a
 * connectivity object remove it at the end.
 */
#include "app/app_state.h"
#include "app/core/app_state.h"
#include "app/core/widgets/help_sheet.h"
#include "app/core/widgets/session_view.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/core/widgets/topbar.h"
#include "app/widgets/after_paint.h"
#include "app/widgets/branch_switcher.h"
#include "app/widgets/form_dialog.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/root_wrappers.h"
#include "platform/connectivity/connectivity.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/navigator.h"
#include "platform/ui/text_block.h"
#include "tests/support/test_registry.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

class TestBarsAndWrappers : public QObject {
    Q_OBJECT

    static QWidget* pageWithBar(const QString& title, app::TopBarFrame** bar)
    {
        // The page owns the bar: adding it to the page's layout reparents it, so the pointer
        // handed out through bar is valid only as long as the page is.
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        *bar = new app::AppTopBar(title, QString());
        l->addWidget(*bar);
        return page;
    }

private slots:
    void init()
    {
        // The store goes in before AppState is touched, since AppState keeps choices such as the
        // selected branch in the current preferences. A new one per test means nothing saved by
        // one test is read by another.
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        app::AppState::instance().setHelpMode(true);
        app::AppState::instance().setLanguage(QStringLiteral("en"));
    }
    void cleanup() { platform::setPrefs(nullptr); }

    void backLayoutMargins()
    {
        platform::ui::Navigator nav;
        app::TopBarFrame* first = nullptr;
        app::TopBarFrame* second = nullptr;
        nav.push(pageWithBar(QStringLiteral("Home"), &first));
        nav.push(pageWithBar(QStringLiteral("Detail"), &second));
        nav.show();
        // Lets the push and show events settle, then both bars are rebuilt by hand so that the
        // checks read a layout matching each page's place in the stack.
        QCoreApplication::processEvents();
        first->rebuild();
        second->rebuild();
        QVERIFY(!first->hasBackButton());
        QCOMPARE(first->rowMargins(), QMargins(16, 10, 16, 14));
        QVERIFY(second->hasBackButton());
        // The back button takes its room out of the margins: left 16 to 11, top 10 to 5 and bottom
        // 14 to 9, five less on each side it touches. The right margin stays 16.
        QCOMPARE(second->rowMargins(), QMargins(11, 5, 16, 9));
        QCOMPARE(second->height(), app::TopBarFrame::kPreferredHeight);
        // Two pages were pushed, so going back from the second leaves a depth of 1, with no event
        // processing needed in between.
        second->goBack();
        QCOMPARE(nav.depth(), 1);
    }

    void helpFollowsHelpModeAndLanguage()
    {
        // A title the page-help table knows (the kit's own rows).
        app::AppTopBar known(QStringLiteral("Gallery"));
        app::AppTopBar unknown(QStringLiteral("No Such Screen"), QStringLiteral(""));
        QVERIFY(known.hasInfoButton());
        QVERIFY(!unknown.hasInfoButton());
        QVERIFY(!unknown.subtitleShown());
        // Taken before the language changes, because the same bar is asked again below. The bar is
        // not rebuilt by the test, so title, help text and info button must follow AppState by
        // themselves.
        const QString english = known.helpText();
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        QVERIFY(known.helpText() != english);
        QCOMPARE(known.shownTitle(), QStringLiteral("معرض المكونات"));
        app::AppState::instance().setHelpMode(false);
        QVERIFY(!known.hasInfoButton());
    }

    void coreBarKeepsMargins()
    {
        core::AppState::instance().setHelpMode(true);
        // This bar stands outside any navigator, so it has no back button and keeps the same full
        // margins as the first page's bar in backLayoutMargins().
        core::AppTopBar bar(QStringLiteral("New Void"));
        QVERIFY(!bar.hasBackButton());
        QCOMPARE(bar.rowMargins(), QMargins(16, 10, 16, 14));
    }

    void helpParagraphs()
    {
        QCOMPARE(app::helpParagraphs(QStringLiteral("One line only")),
            QStringList { QStringLiteral("One line only") });
        // Paragraphs are split at blank lines. The run of newlines with a spaces-only line inside
        // it yields no empty paragraph, and the final newline is trimmed from "Body two", so
        // exactly three entries remain.
        QCOMPARE(app::helpParagraphs(QStringLiteral("Lead\n\nBody one\n\n\n\n  \n\nBody two\n")),
            (QStringList { "Lead", "Body one", "Body two" }));
        QWidget host;
        host.resize(400, 700);
        auto* sheet = app::showHelpSheet(&host, QStringLiteral("Title"), QStringLiteral("Lead\n\nBody"));
        const auto paras = sheet->findChildren<platform::ui::TextBlock*>(QStringLiteral("helpParagraph"));
        QCOMPARE(paras.size(), 2);
        // The first paragraph is the lead, set bolder and one pixel larger (15) than the body text
        // (14).
        QCOMPARE(paras[0]->textFont().weight(), QFont::DemiBold);
        QCOMPARE(paras[0]->textFont().pixelSize(), 15);
        QCOMPARE(paras[1]->textFont().pixelSize(), 14);
        // The panel may take at most 72% of the sheet's height. For a sheet 700 high that is 504,
        // and the extra 1 absorbs rounding.
        QVERIFY(sheet->panelHeight() <= int(sheet->height() * 0.72) + 1);
        sheet->close();
    }

    void formDialogSwitchesAt600()
    {
        // The limit is inclusive: 600 is already wide, 599 is not.
        QVERIFY(app::formDialogWide(600));
        QVERIFY(!app::formDialogWide(599));
        QWidget host;
        host.resize(700, 500);
        host.show();
        // The dialog takes its form from the host's width, here 700, so it starts wide and has no
        // top bar of its own.
        app::FormDialog d(
            &host, QStringLiteral("Gallery"), new QWidget, { new QPushButton(QStringLiteral("Save")) });
        d.show();
        QVERIFY(d.wide());
        QVERIFY(!d.topBar());
        // Resizing the window across 600 switches the open dialog.
        host.resize(599, 500);
        // The dialog learns of the host's new size through events, so they are processed before
        // the form is read again.
        QCoreApplication::processEvents();
        QVERIFY(!d.wide());
        QVERIFY(d.topBar());
        QVERIFY(d.topBar()->hasBackButton()); // it closes the dialog
        QVERIFY(d.topBar()->hasInfoButton());
        QVERIFY(d.hasBottomBar());
        host.resize(600, 500);
        QCoreApplication::processEvents();
        QVERIFY(d.wide());
        d.close();
        host.resize(400, 500);
        // Opened at 400 it is narrow from the start, and with no actions to hold there is no
        // bottom bar, unlike the dialog above with its Save button.
        app::FormDialog bare(&host, QStringLiteral("Gallery"), new QWidget, {});
        QVERIFY(!bare.wide());
        QVERIFY(!bare.hasBottomBar());
    }

    void retryIsTranslatedMessageIsNot()
    {
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        // The message may hold a server's own words, so it is shown exactly as passed even in
        // Arabic, while the button's label goes through translation.
        app::ErrorWidget2 e(QStringLiteral("Could not load stock: timeout"), [] {});
        QCOMPARE(e.retryButton()->text(), QStringLiteral("إعادة المحاولة"));
        QCOMPARE(e.messageText()->text(), QStringLiteral("Could not load stock: timeout"));
        app::LoadingWidget spinnerOnly;
        QVERIFY(!spinnerOnly.messageText());
    }

    void rtlWrapperFlipsEverything()
    {
        // Built while the language is still English, so the checks below prove that the wrapper
        // reacts to later changes and does not just read the language once. Direction and font are
        // set on the whole application, which is why the test switches back to English and checks
        // that too.
        app::RtlWrapper wrapper(new QWidget);
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(QApplication::font().families().first(), QStringLiteral("Cairo"));
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
        QCOMPARE(QApplication::font().families(), app::rtlFontFamilies(false));
    }

    void offlineNotice()
    {
        using platform::connectivity::ConnectionKind;
        auto fake = std::make_shared<platform::connectivity::FakeConnectivity>();
        // Installed before the banner exists, so the banner watches this object and set() reaches
        // it directly.
        platform::connectivity::setConnectivity(fake);
        app::OfflineBanner banner(new QWidget);
        banner.resize(400, 600);
        banner.show();
        QVERIFY(!banner.offline());
        fake->set({ ConnectionKind::None });
        QVERIFY(banner.offline());
        QVERIFY(banner.notice()->isVisible());
        // QRect::bottom() is top + height - 1, so a notice flush with the lower edge of a banner
        // 600 high ends at 599.
        QCOMPARE(banner.notice()->geometry().bottom(), banner.height() - 1);
        QVERIFY(banner.notice()->geometry().top() > banner.height() / 2); // covers only the bottom
        // An empty result is not a known connection state and leaves the flag alone. The sequence
        // None, empty, None therefore counts as one change, not three.
        fake->set({});
        fake->set({ ConnectionKind::None });
        QCOMPARE(banner.flagChanges(), 1); // repeated results change nothing
        fake->set({ ConnectionKind::Other }); // any connection, internet or not, is online
        QVERIFY(!banner.offline());
        QVERIFY(!banner.notice()->isVisible());
        platform::connectivity::setConnectivity(nullptr);
    }

    // Offline at start: the banner asks for the system's network information only once
    // its first frame is out, builds its notice only when offline, and still shows it.
    void offlineNoticeAfterFirstFrame()
    {
        using platform::connectivity::ConnectionKind;
        // Drops any connectivity object left in place, so connectivityMade() turns true only if
        // something asks for one.
        platform::connectivity::setConnectivity(nullptr);
        app::OfflineBanner banner(new QWidget);
        banner.resize(400, 600);
        QVERIFY(!platform::connectivity::connectivityMade());
        QVERIFY(!banner.notice());
        QCoreApplication::processEvents();
        QVERIFY(!platform::connectivity::connectivityMade()); // not drawn yet: nothing asked
        auto fake = std::make_shared<platform::connectivity::FakeConnectivity>(
            platform::connectivity::ConnectionKinds { ConnectionKind::None });
        // Put in place before show(), so that when the first paint triggers the question, the
        // answer is the fake's None and not the machine's real network.
        platform::connectivity::setConnectivity(fake);
        banner.show();
        // The answer arrives some event-loop turns after show(), so this polls instead of checking
        // once.
        QTRY_VERIFY(banner.offline());
        QVERIFY(banner.notice() && banner.notice()->isVisible());
        QCOMPARE(banner.notice()->geometry().bottom(), banner.height() - 1);
        fake->set({ ConnectionKind::Wifi });
        QVERIFY(!banner.notice()->isVisible());
        platform::connectivity::setConnectivity(nullptr);
    }

    // Work after the first frame runs once, after a paint, and not before one.
    void afterFirstPaintRunsOnceAfterAPaint()
    {
        QWidget w;
        w.resize(100, 100);
        int runs = 0;
        bool paintedBefore = false;
        // Event filters see an event before the widget does, so the flag is set by the time any
        // work queued behind the paint runs. Returning false lets the paint go on to the widget.
        struct Painted : QObject {
            bool* flag;
            explicit Painted(bool* f) : flag(f) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    *flag = true;
                return false;
            }
        } seen(&paintedBefore);
        w.installEventFilter(&seen);
        app::afterFirstPaint(&w, [&] {
            // On failure QVERIFY returns from this lambda only, so runs stays 0 and the wait
            // further down fails as well.
            QVERIFY(paintedBefore);
            ++runs;
        });
        // The widget is still hidden, so processing events produces no paint and the work must not
        // have run.
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);
        w.show();
        QTRY_COMPARE(runs, 1);
        // A second paint must not run the work again.
        w.repaint();
        QCoreApplication::processEvents();
        QCOMPARE(runs, 1);
    }

    void branchSwitcher()
    {
        auto& state = app::AppState::instance();
        state.applyBootstrap(app::Json { { "tenant_id", app::AppState::kDefaultTenantId },
                                 { "branches",
                                     { { { "id", 7 }, { "name", "Zamalek" }, { "is_active", true } },
                                         { { "id", 8 }, { "is_active", true } } } } },
            QStringLiteral("o@example.com"));
        const auto choices = app::branchChoices(app::SessionView::appWords());
        // The two branches plus the leading "All Branches" entry. Branch 8 comes without a name
        // and falls back to the word "Branch".
        QCOMPARE(choices.size(), 3);
        QCOMPARE(choices[0].name, QStringLiteral("All Branches"));
        QCOMPARE(choices[1].id, QStringLiteral("7")); // a numeric id compares as text
        QCOMPARE(choices[2].name, QStringLiteral("Branch"));
        QWidget host;
        host.resize(400, 700);
        app::BranchSwitcher chip(&host);
        QVERIFY(!chip.locked());
        QVERIFY(chip.showsArrow());
        state.selectBranch(QStringLiteral("7"), QStringLiteral("Zamalek"));
        QCOMPARE(chip.chipText(), QStringLiteral("Zamalek"));
        auto* sheet = chip._showBranchPicker();
        QVERIFY(sheet);
        // The "All Branches" row carries an empty branchId. Other tappables in the sheet may have
        // no such property, and a missing one also reads as empty text, so isValid() is needed to
        // tell the two apart.
        core::Tappable* all = nullptr;
        for (auto* t : sheet->findChildren<core::Tappable*>())
            if (t->property("branchId").isValid() && t->property("branchId").toString().isEmpty())
                all = t;
        QVERIFY(all);
        bool zamalekSelected = false;
        for (auto* t : sheet->findChildren<core::Tappable*>())
            if (t->property("branchId").toString() == QLatin1String("7"))
                zamalekSelected = t->property("selected").toBool();
        QVERIFY(zamalekSelected);
        // Choosing the row by keyboard clears the selection: no id in the state, and the saved key
        // removed from the preferences, not stored as empty.
        QTest::keyClick(all, Qt::Key_Space);
        QVERIFY(!state.selectedBranchId());
        QCOMPARE(state.selectedBranchName(), QStringLiteral("All Branches"));
        QVERIFY(!platform::prefs().contains(QStringLiteral("selectedBranchId")));
        // The chip's own label follows the language; the stored name stays the English key.
        state.setLanguage(QStringLiteral("ar"));
        QCOMPARE(chip.chipText(), QStringLiteral("كل الفروع"));
        QCOMPARE(state.selectedBranchName(), QStringLiteral("All Branches"));
        state.setLanguage(QStringLiteral("en"));
    }
};

// Registers the class with the test runner. The .moc include below is needed because a Q_OBJECT
// class is defined in this source file.
QUILLORA_TEST(TestBarsAndWrappers)
#include "test_bars_and_wrappers.moc"
