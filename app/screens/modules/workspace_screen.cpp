/*
 * Shows one workspace as a top bar over a body that is thrown away and built again whenever new
 * data arrives. The constructor draws the body at once from the sections alone, then start()
 * launches two independent loads, the ranked usage keys and the figures; each stores its result
 * and calls rebuild(). rebuild() fills _shown through workspaceTabs, and the tab bar, the stacked
 * pages and tapTile all use positions in that list, so the three must keep the same order.
 */
#include "app/screens/modules/workspace_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/screens/modules/workspace_feature_source.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/nav/shell_icon_tile.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/nav/usage_source.h"
#include "app/widgets/underline_tabs.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace app {

namespace {

} // namespace

// Starts from the sections already filtered by access, so a ranked key whose entry is hidden from
// the user finds nothing and is skipped. With the keys ws:sales, ws:gone and ws:vat, where only
// the first and last are visible, "Frequent" holds two entries in that order. They are copies:
// each entry also stays in its own section.
QList<WorkspaceSection> workspaceTabs(
    const Workspace& ws, const ModuleAccess& access, const QStringList& rankedKeys)
{
    QList<WorkspaceSection> sections = visibleSections(ws, access);
    QHash<QString, ModuleEntry> byKey;
    for (const WorkspaceSection& s : sections)
        for (const ModuleEntry& e : s.modules)
            byKey.insert(e.usageKey(), e); // a later entry with the same key wins
    WorkspaceSection frequent { QStringLiteral("Frequent"), {} };
    for (const QString& key : rankedKeys) {
        // Counts entries found, not keys tried, so unknown keys do not use up the six places.
        if (frequent.modules.size() >= 6)
            break;
        const auto it = byKey.constFind(key);
        if (it != byKey.constEnd())
            frequent.modules << *it;
    }
    if (!frequent.modules.isEmpty())
        sections.prepend(frequent);
    return sections;
}

WorkspaceScreen::WorkspaceScreen(const Workspace& workspace, QWidget* parent)
    : QWidget(parent)
    , _workspace(workspace)
{
    setObjectName(QStringLiteral("WorkspaceScreen"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    _col->addWidget(new AppTopBar(_workspace.title, _workspace.subtitle, nullptr, this));
    rebuild();
    start();
}

void WorkspaceScreen::start()
{
    // The coroutine takes its data as parameters rather than captures: parameters are copied into
    // the coroutine's frame, while the lambda object holding captures is gone after this
    // statement.
    QPointer<WorkspaceScreen> self(this);
    [](QPointer<WorkspaceScreen> self) -> QCoro::Task<> {
        const QStringList keys = co_await topUsageKeys();
        // The screen may have been closed during the wait, so the guarded pointer must be tested
        // before any member is touched.
        if (!self)
            co_return;
        self->_rankedKeys = keys;
        self->rebuild();
        emit self->loaded();
    }(self);
    // A workspace without a loader skips this load, so loaded() then fires once instead of twice.
    // The two loads may finish in either order, as each sets only its own member.
    if (_workspace.kpis) {
        [](QPointer<WorkspaceScreen> self, WorkspaceKpiLoader loader) -> QCoro::Task<> {
            try {
                QList<WorkspaceKpi> figures = co_await loader();
                if (!self)
                    co_return;
                self->_figures = std::move(figures);
                self->rebuild();
                emit self->loaded();
            } catch (...) {
                // No strip when the figures cannot be read.
            }
        }(self, _workspace.kpis);
    }
}

QStringList WorkspaceScreen::tabTitles() const
{
    QStringList out;
    if (_tabs)
        for (const WorkspaceSection& s : _shown)
            out << s.title;
    return out;
}

void WorkspaceScreen::selectTab(int index)
{
    if (_tabs)
        _tabs->setCurrentIndex(index);
}

// The same path serves a mouse tap and a call by title. It finds the card by object name in the
// current page, then the entry by title in the matching element of _shown; the first match wins.
// Titles are compared untranslated.
bool WorkspaceScreen::tapTile(const QString& title)
{
    if (!_stack)
        return false;
    const int tab = _stack->currentIndex();
    if (tab < 0 || tab >= _shown.size())
        return false;
    for (QWidget* tile : _stack->currentWidget()->findChildren<QWidget*>(QStringLiteral("tile_") + title)) {
        if (qobject_cast<AppCard*>(tile)) {
            for (const ModuleEntry& e : _shown[tab].modules)
                if (e.title == title) {
                    // Returns true since the tile exists, but neither records a visit nor opens
                    // anything.
                    if (e.comingSoon) {
                        platform::ui::showSnackBar(
                            this, app::tr(QStringLiteral("Coming soon")), colmera::ink, {}, {}, 1000);
                        return true;
                    }
                    logUsageVisit(e.usageKey());
                    openScreen(this, e.builder());
                    return true;
                }
        }
    }
    return false;
}

// Reads _figures without testing it, so rebuild() calls this only when the figures are loaded and
// not empty.
QWidget* WorkspaceScreen::_kpiStrip()
{
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("kpiStrip"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    for (const WorkspaceKpi& k : *_figures) {
        auto* cell = new QWidget(strip);
        auto* c = new QVBoxLayout(cell);
        c->setContentsMargins(10, 8, 10, 8);
        auto* value = styledText(k.value, TextStyle::of(20, QFont::ExtraBold, _workspace.accent), cell);
        value->setFitWidth(true);
        c->addWidget(value);
        auto* label = styledText(
            app::tr(k.label), TextStyle::of(11, QFont::Medium, colmera::scheme().mutedText), cell);
        label->setMaxLines(1);
        c->addWidget(label);
        AppCard::Options o;
        o.padding = QMargins(0, 0, 0, 0);
        row->addWidget(new AppCard(cell, o), 1);
    }
    return strip;
}

QWidget* WorkspaceScreen::_tile(const ModuleEntry& entry)
{
    const bool soon = entry.comingSoon;
    const bool ready = entry.available();
    auto* row = new QWidget;
    // The card adds 10 of padding above and below, so a row of 42 gives a tile at least 62 high.
    row->setMinimumHeight(62 - 20);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(new ShellIconTile(entry.icon, soon ? colmera::scheme().mutedText : _workspace.accent,
        soon ? colmera::scheme().line : _workspace.tint, 38, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        styledText(app::tr(entry.title), TextStyle::of(14, QFont::DemiBold, colmera::scheme().ink), row));
    if (!entry.subtitle.isEmpty())
        texts->addWidget(styledText(
            app::tr(entry.subtitle), TextStyle::of(12, QFont::Normal, colmera::scheme().mutedText), row));
    h->addLayout(texts, 1);
    // "Coming soon" is tested first and wins even when the screen is registered. An empty text
    // means the entry can be opened, and the chevron then takes the pill's place.
    const QString pillText = soon ? app::tr(QStringLiteral("Coming soon"))
        : ready                   ? QString()
                                  : app::tr(notAvailableYetText());
    if (!pillText.isEmpty()) {
        auto* pill = new QLabel(pillText, row);
        pill->setTextFormat(Qt::PlainText);
        paintPill(pill, colmera::scheme().mutedText.name(QColor::HexArgb), colmera::scheme().raised.name(), 9,
            QStringLiteral("2px 8px"), QStringLiteral("font-size:11px;font-weight:700;"));
        h->addWidget(pill);
    } else {
        h->addWidget(new platform::ui::GlyphWidget(
            platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 16, row));
    }
    AppCard::Options o;
    o.padding = QMargins(12, 10, 12, 10);
    QPointer<WorkspaceScreen> self(this);
    const QString title = entry.title;
    // Holds the title, not the tile or entry, and lets tapTile look both up again in what is shown
    // at that moment.
    o.onTap = [self, title] {
        if (self)
            self->tapTile(title);
    };
    auto* card = new AppCard(row, o);
    card->setObjectName(QStringLiteral("tile_") + entry.title);
    if (soon || !ready) {
        auto* dim = new QGraphicsOpacityEffect(card);
        dim->setOpacity(0.6);
        card->setGraphicsEffect(dim);
    }
    return card;
}

// Can run at any time after construction: it replaces the whole body below the top bar and leaves
// _figures and _rankedKeys alone.
void WorkspaceScreen::rebuild()
{
    // Must be read before _tabs is cleared below.
    const int currentTab = _tabs ? _tabs->currentIndex() : 0;
    if (_body) {
        _col->removeWidget(_body);
        _body->deleteLater();
    }
    // Both point into the old body, which is about to be deleted. When no section is visible they
    // stay null, and tabTitles, selectTab and tapTile rely on that test.
    _tabs = nullptr;
    _stack = nullptr;
    _body = new QWidget(this);
    auto* col = new QVBoxLayout(_body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (_figures && !_figures->isEmpty())
        col->addWidget(_kpiStrip());
    _shown = workspaceTabs(_workspace, currentModuleAccess(), _rankedKeys);
    if (_shown.isEmpty()) {
        col->addStretch();
        auto* none = styledText(app::tr(QStringLiteral("No modules available for your role")),
            TextStyle::of(14, QFont::Medium, colmera::scheme().mutedText), _body);
        none->setHAlign(Qt::AlignHCenter);
        col->addWidget(none);
        col->addStretch();
        _col->addWidget(_body, 1);
        return;
    }
    _stack = new QStackedWidget(_body);
    // A single section needs no tab bar; its page is then simply the first of the stack.
    if (_shown.size() >= 2) {
        _tabs = new QTabBar(_body);
        _tabs->setObjectName(QStringLiteral("sectionTabs"));
        _tabs->setExpanding(false);
        _tabs->setUsesScrollButtons(true);
        _tabs->setDrawBase(false);
        underlineTabLook(_tabs, _workspace.accent, colmera::scheme().mutedText);
        // A tab bar reads "&" as a shortcut marker; "&&" shows the character itself.
        for (const WorkspaceSection& s : _shown)
            _tabs->addTab(app::tr(s.title).replace(QLatin1Char('&'), QLatin1String("&&")));
        col->addWidget(_tabs);
        // Connected before the tab is restored at the end, so that restoring it also turns the
        // stack to the same page.
        connect(_tabs, &QTabBar::currentChanged, _stack, &QStackedWidget::setCurrentIndex);
    }
    // Pages are added in the order of _shown, which is what makes a tab index valid for the stack
    // and for tapTile.
    for (const WorkspaceSection& s : _shown) {
        auto* scroll = new QScrollArea(_stack);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget;
        auto* list = new QVBoxLayout(page);
        list->setContentsMargins(16, 12, 16, 100);
        list->setSpacing(8);
        for (const ModuleEntry& e : s.modules)
            list->addWidget(_tile(e));
        list->addStretch();
        scroll->setWidget(page);
        _stack->addWidget(scroll);
    }
    col->addWidget(_stack, 1);
    _col->addWidget(_body, 1);
    // The new list may be shorter: with index 4 saved and three tabs now, min(4, 2) selects the
    // last one.
    if (_tabs)
        _tabs->setCurrentIndex(std::min(currentTab, int(_tabs->count()) - 1));
}

} // namespace app
