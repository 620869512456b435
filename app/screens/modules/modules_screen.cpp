/*
 * Builds the module directory page, which shows either workspace cards with an account block or a
 * list of search hits. A change of the search text, the app state or the language goes through one
 * rebuild, which reads the access rights afresh, filters the workspaces by them and replaces the
 * whole scrolled page. Callbacks that need the screen hold guarded pointers, because a tap or a
 * wait can outlast it. Sign-out clears the local session before it waits for the backend. The
 * search and the support text are free functions that need no widget.
 */
#include "app/screens/modules/modules_screen.h"

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/config/app_version.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/auth/auth_gateway.h"
#include "app/screens/modules/workspace_feature_source.h"
#include "app/screens/modules/workspace_screen.h"
#include "app/services/permission_service.h"
#include "app/state/view_context.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/nav/nav_options.h"
#include "app/widgets/nav/shell_icon_tile.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/section_title.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// An icon on a rounded tint square.
QWidget* chevron(QWidget* parent)
{
    // Points to the end edge, so it turns round in right-to-left layouts.
    return new platform::ui::GlyphWidget(
        platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 16, parent);
}

// Both colours are passed as #AARRGGBB, so a translucent tint keeps its alpha; plain name() would
// drop it.
QWidget* pill(const QString& text, const QColor& fg, const QColor& bg, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    paintPill(l, fg.name(QColor::HexArgb), bg.name(QColor::HexArgb), 9, QStringLiteral("2px 8px"),
        QStringLiteral("font-size:11px;font-weight:700;"));
    return l;
}

// Only the text is lower-cased here, so a `query` with a capital letter in it would find nothing.
// An empty query is contained in every text and would match everything.
bool containsQuery(const QString& english, const QString& query)
{
    return english.toLower().contains(query) || trL(english, true).toLower().contains(query);
}

} // namespace

QList<ModuleSearchHit> searchModules(
    const QList<Workspace>& visible, const QString& query, const ModuleAccess& access)
{
    QList<ModuleSearchHit> out;
    for (const Workspace& ws : visible)
        for (const WorkspaceSection& s : ws.sections)
            for (const ModuleEntry& e : s.modules) {
                // Runs before the text tests, so a hidden entry stays out of the results even when
                // its workspace is visible and the title matches.
                if (!entryVisible(e, access))
                    continue;
                // A quick action's name finds the entry that opens the same screen
                // ("requisition" finds Store Orders through "Submit Requisition").
                const bool byAction = std::any_of(allQuickActions().cbegin(), allQuickActions().cend(),
                    [&](const QuickAction& a) { return a.screen == e.screen && containsQuery(a.label, query); });
                // A match on the workspace title brings in all of that workspace's visible
                // entries: "fin" lists everything visible under a workspace titled "Finance".
                if (containsQuery(e.title, query) || containsQuery(e.subtitle, query)
                    || containsQuery(ws.title, query) || byAction)
                    out.append({ ws, e });
            }
    return out;
}

// The brackets appear only when a role is given. An empty owner with the role "chef" gives
// "Quillora Support — Owner (chef): ", and without the role "Quillora Support — Owner: ".
QString supportMessage(const QString& ownerName, const QString& roleKey)
{
    const QString who = ownerName.isEmpty() ? QStringLiteral("Owner") : ownerName;
    QString m = QStringLiteral("Quillora Support — ") + who;
    if (!roleKey.isEmpty())
        m += QStringLiteral(" (") + roleKey + QLatin1Char(')');
    return m + QStringLiteral(": ");
}

// The count wins whenever the workspace has sections, even if it also has a dashboard. "Open" is
// left for a dashboard without sections, where there are no entries to count.
QString ModulesScreen::cardBadge(const Workspace& ws, const ModuleAccess& access)
{
    if (!ws.sections.isEmpty() || !ws.hasDashboard())
        return fmtCount(visibleEntryCount(ws, access), QStringLiteral("tools"));
    return app::tr(QStringLiteral("Open"));
}

// Sets up the parts that outlive a rebuild: top bar, search field and scroll area. The field sits
// outside the replaced page, so typing keeps its focus and cursor while the results below change.
// The first rebuild comes last because it uses both _search and _scroll.
ModulesScreen::ModulesScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ModulesScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(
        new AppTopBar(QStringLiteral("Modules"), QStringLiteral("All workspaces & tools"), nullptr, this));

    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("moduleSearch"));
    _search->setClearButtonEnabled(true);
    _search->setMinimumHeight(44);
    paintField(_search,
        { .kinds = QStringLiteral("QLineEdit"), .ground = colmera::scheme().surface, .border = colmera::scheme().line,
            .radius = 12, .padding = QStringLiteral("0 12px"), .extra = QStringLiteral("font-size:14px;") });
    auto* searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(16, 8, 16, 8);
    searchRow->addWidget(_search);
    col->addLayout(searchRow);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& t) {
        _searchText = t;
        rebuild();
    });

    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    col->addWidget(_scroll, 1);

    connect(&AppState::instance(), &AppState::changed, this, &ModulesScreen::rebuild);
    rebuild();
}

// Labels are translated once, when their widgets are built, so a language change needs new widgets
// and not just a repaint.
void ModulesScreen::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange)
        rebuild();
}

// Builds a new page each time instead of updating widgets in place, so cards, badges and texts
// follow the current session. Pointers to widgets inside the page must not be kept across a call.
void ModulesScreen::rebuild()
{
    _search->setPlaceholderText(app::tr(QStringLiteral("Search modules")));
    const ModuleAccess access = currentModuleAccess();
    const QList<Workspace> visible = visibleWorkspaces(kWorkspaces(), access);
    // A query of spaces only becomes empty here and shows the directory instead of a search that
    // matches everything.
    const QString query = _searchText.trimmed().toLower();
    // Both lists are emptied whichever page follows, because each page builder only appends to its
    // own. This keeps the card keys empty during a search and the results empty in the directory.
    _shownKeys.clear();
    _shownResults.clear();
    QWidget* body = query.isEmpty() ? _directory(visible) : _searchResults(visible, query);
    const int scroll = _scroll->verticalScrollBar() ? _scroll->verticalScrollBar()->value() : 0;
    // takeWidget hands ownership back to the caller, so the old page has to be deleted here. On
    // the first call it returns null, and deleting that does nothing.
    delete _scroll->takeWidget();
    _scroll->setWidget(body);
    // The bar clamps the old position to its current range: 900 on a page that scrolls only to 300
    // becomes 300.
    _scroll->verticalScrollBar()->setValue(scroll);
}

QWidget* ModulesScreen::_directory(const QList<Workspace>& visible)
{
    const ModuleAccess access = currentModuleAccess();
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 8, 16, 100);
    col->setSpacing(12);

    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (int i = 0; i < visible.size(); ++i) {
        // Fills two columns row by row: index 0 goes to row 0, column 0, and index 3 to row 1,
        // column 1. With an odd number of cards the last row's second cell stays empty.
        grid->addWidget(_wsCard(visible[i], access), i / 2, i % 2);
        _shownKeys << visible[i].key;
    }
    col->addLayout(grid);

    col->addSpacing(8);
    col->addWidget(new SectionTitle(QStringLiteral("Account"), nullptr, page));
    const AppState& st = AppState::instance();
    const QString owner = st.ownerName().isEmpty() ? QStringLiteral("Owner") : st.ownerName();
    // The cards store these callbacks, so they hold a guarded pointer and do nothing once the
    // screen is gone.
    QPointer<ModulesScreen> self(this);
    col->addWidget(
        _accountRow(QStringLiteral("person"), app::tr(QStringLiteral("My Profile")), owner, [self] {
            if (self)
                self->_open(ScreenRegistry::instance().create(QStringLiteral("ProfileScreen")));
        }));
    // Shows the current language's name in its own script, so the two names bypass tr. The handler
    // touches only the AppState singleton and needs no screen pointer.
    col->addWidget(_accountRow(QStringLiteral("info"), app::tr(QStringLiteral("Language")),
        st.language() == QLatin1String("ar") ? QStringLiteral("العربية") : QStringLiteral("English"),
        [] { AppState::instance().toggleLanguage(); }));
    col->addWidget(_accountRow(QStringLiteral("gear"), app::tr(QStringLiteral("Settings")),
        app::tr(QStringLiteral("App preferences")), [self] {
            if (self)
                self->_open(ScreenRegistry::instance().create(QStringLiteral("SettingsScreen")));
        }));
    col->addWidget(_accountRow(QStringLiteral("chat"), app::tr(QStringLiteral("Help & Support")),
        app::tr(QStringLiteral("Chat on WhatsApp")), [self] {
            if (self)
                self->_openSupport();
        }));

    auto* signOut = new QPushButton(app::tr(QStringLiteral("Sign Out")), page);
    signOut->setObjectName(QStringLiteral("signOutButton"));
    signOut->setMinimumHeight(48);
    signOut->setCursor(Qt::PointingHandCursor);
    paintSolidButton(signOut, colmera::fillUnderWhite(colmera::danger).name(), 12,
        QStringLiteral("font-size:15px;font-weight:700;"));
    // The returned task is dropped; a QCoro coroutine keeps running to its end without an owner,
    // so the sign-out is not cut short.
    connect(signOut, &QPushButton::clicked, this, [self] {
        if (self)
            self->_signOut();
    });
    col->addSpacing(8);
    col->addWidget(signOut);

    auto* footer = styledText(app::tr(QStringLiteral("Quillora ERP")) + QLatin1Char(' ') + AppVersion::label,
        TextStyle::of(12, QFont::Medium, colmera::scheme().mutedText), page);
    footer->setObjectName(QStringLiteral("versionFooter"));
    footer->setHAlign(Qt::AlignHCenter);
    col->addWidget(footer);
    col->addStretch();
    return page;
}

QWidget* ModulesScreen::_wsCard(const Workspace& ws, const ModuleAccess& access)
{
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(new ShellIconTile(ws.icon, ws.accent, ws.tint, 40, body));
    auto* title
        = styledText(app::tr(ws.title), TextStyle::of(15, QFont::ExtraBold, colmera::scheme().ink), body);
    title->setMaxLines(1);
    col->addWidget(title);
    auto* sub = styledText(
        app::tr(ws.subtitle), TextStyle::of(12, QFont::Normal, colmera::scheme().mutedText), body);
    sub->setMaxLines(2);
    sub->setWrap(true);
    col->addWidget(sub);
    // Pushes the badge row to the bottom edge. Together with the expanding height policy below, it
    // lines up the badges of neighbouring cards whose texts differ in length.
    col->addStretch();
    auto* foot = new QHBoxLayout;
    auto* badge = pill(cardBadge(ws, access), ws.accent, ws.tint, body);
    badge->setObjectName(QStringLiteral("badge"));
    foot->addWidget(badge);
    foot->addStretch();
    foot->addWidget(chevron(body));
    col->addLayout(foot);

    QPointer<ModulesScreen> self(this);
    // The tap needs its own copy, because `ws` refers into a list that is local to rebuild and
    // gone by the time of the tap.
    const Workspace copy = ws;
    AppCard::Options o;
    o.onTap = [self, copy] {
        if (!self)
            return;
        // The command centre when its screen is registered; until then the workspace's
        // own screen keeps its tools within reach.
        if (copy.hasDashboard() && ScreenRegistry::instance().has(copy.dashboard))
            self->_open(copy.dashboardBuilder());
        else
            openScreenBuilt(self, [copy] { return new WorkspaceScreen(copy); });
    };
    auto* card = new AppCard(body, o);
    card->setObjectName(QStringLiteral("wsCard_") + ws.key);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return card;
}

QWidget* ModulesScreen::_accountRow(
    const QString& icon, const QString& title, const QString& subtitle, std::function<void()> onTap)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(new ShellIconTile(icon, colmera::scheme().accent, colmera::scheme().accentTint, 36, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(styledText(title, TextStyle::of(14, QFont::DemiBold, colmera::scheme().ink), row));
    auto* sub = styledText(subtitle, TextStyle::of(12, QFont::Normal, colmera::scheme().mutedText), row);
    sub->setObjectName(QStringLiteral("subtitle"));
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    h->addWidget(chevron(row));
    AppCard::Options o;
    o.padding = QMargins(12, 10, 12, 10);
    o.onTap = std::move(onTap);
    auto* card = new AppCard(row, o);
    // `title` arrives already translated, so this object name changes with the language; in
    // English one of them is "account_Settings".
    card->setObjectName(QStringLiteral("account_") + title);
    return card;
}

QWidget* ModulesScreen::_searchResults(const QList<Workspace>& visible, const QString& query)
{
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 8, 16, 100);
    col->setSpacing(8);
    const QList<ModuleSearchHit> hits = searchModules(visible, query, currentModuleAccess());
    // The two stretches centre the message vertically. Returning here leaves _shownResults empty,
    // as rebuild set it.
    if (hits.isEmpty()) {
        col->addStretch();
        auto* none = styledText(app::tr(QStringLiteral("No modules match your search")),
            TextStyle::of(14, QFont::Medium, colmera::scheme().mutedText), page);
        none->setHAlign(Qt::AlignHCenter);
        col->addWidget(none);
        col->addStretch();
        return page;
    }
    QPointer<ModulesScreen> self(this);
    for (const ModuleSearchHit& hit : hits) {
        // For the pill, `soon` is tested before `ready`, so a coming-soon entry is labelled as
        // such whatever available() says. The chevron is left for entries that are ready and not
        // coming soon.
        const bool soon = hit.entry.comingSoon;
        const bool ready = hit.entry.available();
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(
            new ShellIconTile(hit.entry.icon, soon ? colmera::scheme().mutedText : hit.workspace.accent,
                soon ? colmera::scheme().line : hit.workspace.tint, 36, row));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(styledText(
            app::tr(hit.entry.title), TextStyle::of(14, QFont::DemiBold, colmera::scheme().ink), row));
        texts->addWidget(styledText(
            app::tr(hit.workspace.title), TextStyle::of(12, QFont::Medium, hit.workspace.accent), row));
        h->addLayout(texts, 1);
        if (soon)
            h->addWidget(pill(app::tr(QStringLiteral("Coming soon")), colmera::scheme().mutedText,
                colmera::scheme().raised, row));
        else if (!ready)
            h->addWidget(pill(
                app::tr(notAvailableYetText()), colmera::scheme().mutedText, colmera::scheme().raised, row));
        else
            h->addWidget(chevron(row));
        AppCard::Options o;
        o.padding = QMargins(12, 10, 12, 10);
        const ModuleEntry entry = hit.entry;
        o.onTap = [self, entry] {
            if (!self)
                return;
            if (entry.comingSoon) {
                platform::ui::showSnackBar(
                    self, app::tr(QStringLiteral("Coming soon")), colmera::ink, {}, {}, 1000);
                return;
            }
            self->_open(entry.builder());
        };
        auto* card = new AppCard(row, o);
        if (soon || !ready) {
            auto* dim = new QGraphicsOpacityEffect(card);
            dim->setOpacity(0.6);
            card->setGraphicsEffect(dim);
        }
        col->addWidget(card);
        // Uses the untranslated titles, so the list reads the same in either language.
        _shownResults << hit.entry.title + QStringLiteral(" / ") + hit.workspace.title;
    }
    col->addStretch();
    return page;
}

void ModulesScreen::_open(QWidget* screen)
{
    openScreen(this, screen);
}

// Drops the permissions, the view context and the local session before the first suspension, so a
// slow network does not delay the local sign-out. An exception skips the rest of the try block but
// not the move to the splash screen.
QCoro::Task<> ModulesScreen::_signOut()
{
    QPointer<ModulesScreen> self(this);
    try {
        PermissionService::instance().clear();
        ViewContext::instance().exit();
        AppState::instance().signOutClear();
        // Ends the backend session too; the local one is dropped even when the
        // service cannot be reached.
        co_await gateway::signOut();
    } catch (...) {
        // The session state is already cleared; the user still leaves the shell.
    }
    // The screen may have been deleted during the wait, so no member may be touched before this
    // test.
    if (!self)
        co_return;
    if (auto* nav = platform::ui::Navigator::of(self)) {
        QWidget* root = ScreenRegistry::instance().create(QStringLiteral("SplashScreen"));
        // The navigator's stack is replaced as a whole and needs a new root, so a blank widget
        // fills in when no splash screen could be created.
        if (!root)
            root = new QWidget;
        nav->removeAllAndPush(root);
    }
}

QCoro::Task<> ModulesScreen::_openSupport()
{
    const PermissionService& p = PermissionService::instance();
    // A previewed role goes before the user's own, the same order as in currentModuleAccess. With
    // neither, the empty string makes supportMessage leave out the brackets.
    const QString role = p.previewRoleKey().value_or(p.roleKey().value_or(QString()));
    const QString message = supportMessage(AppState::instance().ownerName(), role);
    const QUrl link = platform::launcher::whatsappChatUrl(
        AppConfig::setting(QStringLiteral("support/whatsapp")), message);
    if (!platform::launcher::launchExternal(link))
        platform::ui::showSnack(
            this, platform::ui::SnackTone::Neutral, app::tr(QStringLiteral("Could not open WhatsApp")));
    // The body has no co_await, so this statement is what makes the method a coroutine; without
    // it, a Task would have to be returned explicitly.
    co_return;
}

QUILLORA_REGISTER_SCREEN(ModulesScreen)

} // namespace app
