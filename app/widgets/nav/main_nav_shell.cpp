/*
 * Keeps four pages in a stack under a floating bar and makes the bar and the stack follow a small
 * set of state: the current page, the visited and built sets, and the slot choice. A tap goes to
 * selectPage, which builds the page on demand and then calls rebuild, the one place where that
 * state is applied to the widgets. Picks and permission changes end in rebuild too, which swaps
 * the third page when its option has changed. The quick-action and picker sheets outlive the calls
 * that open them, so their callbacks reach the shell and the sheet through QPointer.
 */
#include "app/widgets/nav/main_nav_shell.h"

#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/services/permission_service.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/widgets/nav/nav_bar.h"
#include "app/widgets/nav/preview_banner_source.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/nav/usage_source.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/motion.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QEasingCurve>
#include <QGridLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

namespace {

// The function-local static is created on first use, so a source can be installed during static
// initialisation, and one source serves every shell.
MainNavShell::ProfileSource& profileSource()
{
    static MainNavShell::ProfileSource source;
    return source;
}

// The strip behind the bar that fades the page into the background; takes no touches.
class BarFade : public QWidget {
public:
    explicit BarFade(QWidget* parent)
        : QWidget(parent)
    {
        // Without this the strip would swallow taps meant for the rows of the page beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, colmera::withOpacity(colmera::scheme().page, 0));
        // The fade is finished at 55 % of the height and stays level below that: on a strip 100 px
        // high the colour builds up over the first 55 px.
        g.setColorAt(0.55, colmera::withOpacity(colmera::scheme().page, 0.96));
        g.setColorAt(1, colmera::withOpacity(colmera::scheme().page, 0.96));
        p.fillRect(rect(), g);
    }
};

// What a page or pushed screen shows while its screen is not registered.
QWidget* notAvailablePage(QWidget* parent = nullptr)
{
    // With no parent given the caller must place the page in a parent; ensureBuilt and rebuild do
    // so by inserting it into the stack. The two stretches keep the text at mid-height.
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("notAvailablePage"));
    auto* col = new QVBoxLayout(page);
    col->addStretch();
    TextStyle style;
    style.size = 15;
    style.weight = QFont::DemiBold;
    style.color = colmera::scheme().mutedText;
    auto* text = styledText(app::tr(notAvailableYetText()), style, page);
    text->setHAlign(Qt::AlignHCenter);
    col->addWidget(text);
    col->addStretch();
    return page;
}

// A sheet heading: grabber, title and a line under it.
QWidget* sheetHeader(const QString& title, const QString& line, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(20, 10, 20, 6);
    col->setSpacing(4);
    auto* grabber = new QWidget(box);
    grabber->setFixedSize(40, 4);
    // HexArgb writes the colour as #AARRGGBB, so a translucent line colour keeps its alpha in the
    // style sheet.
    grabber->setStyleSheet(
        QStringLiteral("background:%1;border-radius:2px;").arg(colmera::scheme().line.name(QColor::HexArgb)));
    col->addWidget(grabber, 0, Qt::AlignHCenter);
    col->addSpacing(8);
    TextStyle head;
    head.family = QStringLiteral("Plus Jakarta Sans");
    head.size = 18;
    head.weight = QFont::ExtraBold;
    head.color = colmera::scheme().ink;
    col->addWidget(styledText(app::tr(title), head, box));
    TextStyle sub;
    sub.size = 13;
    sub.color = colmera::scheme().mutedText;
    col->addWidget(styledText(app::tr(line), sub, box));
    return box;
}

// One row of the quick-action sheet: an icon tile, the label and a chevron, or
// "Not available yet" while the action's screen is not registered.
class QuickActionRow : public QWidget {
public:
    // The action is copied because the list from rankActions is gone once the sheet's fill loop
    // ends, while the row goes on painting from it. Availability is read here once; a later change
    // shows when fill makes new rows.
    QuickActionRow(const QuickAction& action, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , _action(action)
        , _onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("quickAction_") + action.id);
        setFixedHeight(56);
        // Must come before setCursor, which picks its shape from isEnabled.
        setEnabled(action.available());
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setAccessibleName(app::tr(action.label));
    }
    const QuickAction& action() const { return _action; }
    void tap()
    {
        if (isEnabled() && _onTap)
            _onTap();
    }

protected:
    void mouseReleaseEvent(QMouseEvent*) override { tap(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QColor tone = isEnabled() ? colmera::scheme().accent : colmera::scheme().mutedText;
        // The 36 px tile with 10 px above and below fills the fixed height of 56. In a row 360
        // wide it spans x 20 to 56 left to right, and 304 to 340 right to left.
        QRectF tile(rtl ? width() - 20 - 36 : 20, 10, 36, 36);
        p.setPen(Qt::NoPen);
        p.setBrush(colmera::withOpacity(tone, 0.12));
        p.drawRoundedRect(tile, 10, 10);
        paintShellIcon(p, tile.adjusted(8, 8, -8, -8), _action.icon, tone, rtl);
        QFont f = font();
        f.setFamily(QStringLiteral("DM Sans"));
        f.setPixelSize(15);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(isEnabled() ? colmera::scheme().ink : colmera::scheme().mutedText);
        // The box keeps 12 px from the tile and leaves the far end to the chevron. At width 360 it
        // spans 68 to 320, or 40 to 292 right to left; a label with the suffix that does not fit
        // is elided.
        const QRectF textBox(rtl ? 40 : 68, 0, width() - 108, height());
        QString label = app::tr(_action.label);
        if (!isEnabled())
            label += QStringLiteral(" · ") + app::tr(notAvailableYetText());
        p.drawText(textBox, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
            p.fontMetrics().elidedText(label, Qt::ElideRight, int(textBox.width())));
        if (isEnabled()) {
            p.setPen(QPen(colmera::scheme().mutedText, 1.6, Qt::SolidLine, Qt::RoundCap));
            const qreal x = rtl ? 26 : width() - 26;
            // The arms start 4 px behind the tip. At width 360 the tip is at 334 with arms from
            // 330, pointing right; right to left it is at 26 with arms from 30, pointing left.
            const qreal d = rtl ? 4 : -4;
            p.drawLine(QPointF(x + d, height() / 2.0 - 5), QPointF(x, height() / 2.0));
            p.drawLine(QPointF(x, height() / 2.0), QPointF(x + d, height() / 2.0 + 5));
        }
    }

private:
    QuickAction _action;
    std::function<void()> _onTap;
};

// One cell of the slot picker: the option's icon over its label (untranslated).
class SlotCell : public QWidget {
public:
    SlotCell(const NavSlot& option, bool marked, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , _option(option)
        , _marked(marked)
        , _onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("slotCell_") + option.id);
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(68, 80);
        setAccessibleName(option.label);
    }
    bool marked() const { return _marked; }
    void tap()
    {
        if (_onTap)
            _onTap();
    }
    bool hasHeightForWidth() const override { return true; }
    // Keeps width to height at 0.85, the same proportion as the minimum size: a cell 68 wide is 80
    // high.
    int heightForWidth(int w) const override { return int(w / 0.85); }

protected:
    void mouseReleaseEvent(QMouseEvent*) override { tap(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the outline, so the 1 px inset keeps the 2 px border of a marked
        // cell from being clipped.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(_marked ? colmera::scheme().accent : colmera::scheme().line, _marked ? 2 : 1));
        p.setBrush(_marked ? colmera::scheme().accentTint : colmera::scheme().surface);
        p.drawRoundedRect(r, 14, 14);
        const QColor tone = _marked ? colmera::scheme().accent : colmera::scheme().secondaryText;
        paintShellIcon(p, QRectF(width() / 2.0 - 12, r.top() + 14, 24, 24), _option.icon, tone);
        QFont f = font();
        f.setFamily(QStringLiteral("DM Sans"));
        f.setPixelSize(12);
        f.setWeight(_marked ? QFont::Bold : QFont::DemiBold);
        p.setFont(f);
        p.setPen(tone);
        // In a cell 80 high the icon ends at y 39 and the label has y 45 to 77, wrapping within 4
        // px side margins.
        p.drawText(QRectF(4, r.top() + 44, width() - 8, r.height() - 46), Qt::AlignHCenter | Qt::TextWordWrap,
            _option.label);
    }

private:
    NavSlot _option;
    bool _marked;
    std::function<void()> _onTap;
};

} // namespace

// Installing a source does not refresh a shell that is already open; it is consulted at that
// shell's next rebuild. An empty source is allowed and means no profile.
void MainNavShell::setProfileSource(ProfileSource source)
{
    profileSource() = std::move(source);
}

MainNavShell::MainNavShell(QWidget* parent)
    : QWidget(parent)
    , _pages(new QStackedWidget(this))
    , _bar(new NavBar(this))
    , _fade(new BarFade(this))
    , _plusTurn(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("MainNavShell"));
    // Placeholders give the stack its indices 0 to 3 from the start, so a page can be built in any
    // order and still land at its own index.
    for (int i = 0; i < 4; ++i) {
        auto* placeholder = new QWidget(_pages);
        _slots << placeholder;
        _pages->addWidget(placeholder);
    }
    // Stacking order matters: the fade covers the pages, the bar covers the fade, and the banner
    // goes on top.
    _fade->raise();
    _bar->raise();

    // May be null, so each use of _banner is behind a check.
    _banner = makePreviewBanner(this);
    if (_banner)
        _banner->raise();

    _plusTurn->setDuration(platform::ui::motionMs(350));
    // OutBack overshoots and settles, so the plus turns a little past 135 degrees before coming to
    // rest.
    _plusTurn->setEasingCurve(QEasingCurve(QEasingCurve::OutBack));
    connect(_plusTurn, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& v) { _bar->plusItem()->setAngle(v.toReal()); });

    _bar->dashboardItem()->setOnTap([this] { selectPage(0); });
    _bar->activityItem()->setOnTap([this] { selectPage(1); });
    _bar->slotItem()->setOnTap([this] { selectPage(2); });
    _bar->modulesItem()->setOnTap([this] { selectPage(3); });
    _bar->slotItem()->setOnLongPress([this] { _showPicker(); });
    _bar->plusItem()->setOnTap([this] { _openQuickActions(); });

    // A new role or previewed role can change the effective slot, so the bar and the third page
    // are worked out again.
    connect(&PermissionService::instance(), &PermissionService::changed, this, &MainNavShell::rebuild);

    // The order matters: rebuild needs the stored pick to choose the slot, and page 0 has to
    // replace its placeholder before it is shown.
    _loadPrefs();
    ensureBuilt(0);
    rebuild();
}

// The widgets and the animation are children of the shell and go with it through Qt parentage.
MainNavShell::~MainNavShell() = default;

QWidget* MainNavShell::builtPage(int index) const
{
    // _visited starts with page 0 while _built starts empty, so that the constructor's
    // ensureBuilt(0) is not skipped. After construction both sets hold the same indices.
    if (index < 0 || index >= 4 || !_visited.contains(index))
        return nullptr;
    return _slots[index];
}

void MainNavShell::_loadPrefs()
{
    try {
        const platform::PreferenceStore& prefs = platform::prefs();
        // A missing key gives "ai" and not picked, the same values the members start with.
        _storedSlotId = prefs.getString(navSlotKey()).value_or(QStringLiteral("ai"));
        _slotPicked = prefs.getBool(navSlotSetKey()).value_or(false);
    } catch (...) {
        // A preference that cannot be read leaves the defaults in force.
    }
}

void MainNavShell::_savePrefs()
{
    try {
        platform::PreferenceStore& prefs = platform::prefs();
        prefs.setString(navSlotKey(), _storedSlotId);
        // Always true because pickSlot, the only caller, has just set _slotPicked.
        prefs.setBool(navSlotSetKey(), true);
    } catch (...) {
        // A failed save keeps the pick on screen; it is not reported.
    }
}

// Gathers the inputs of effectiveSlotId: the pick flag, the stored id and the profile of the role.
// A previewed role takes the place of the user's own, so a preview also shows that role's slot.
QString MainNavShell::_effectiveSlotId() const
{
    const PermissionService& p = PermissionService::instance();
    const std::optional<QString> roleKey = p.previewRoleKey() ? p.previewRoleKey() : p.roleKey();
    std::optional<QString> profile;
    if (profileSource())
        profile = profileSource()(roleKey);
    return effectiveSlotId(_slotPicked, _storedSlotId, profile);
}

// Returns a page without a parent and never null: a screen that cannot be created becomes the "not
// available" page. Page 0 has a second choice, HomeScreen, before that.
QWidget* MainNavShell::buildPage(int index)
{
    QWidget* page = nullptr;
    switch (index) {
    case 0:
        page = ScreenRegistry::instance().create(QStringLiteral("DashboardHost"));
        if (!page)
            page = ScreenRegistry::instance().create(QStringLiteral("HomeScreen"));
        break;
    case 1:
        page = ScreenRegistry::instance().create(QStringLiteral("ActivityCenterScreen"));
        break;
    case 2:
        // Records the id of the option that was looked up, which is what rebuild compares. On the
        // first visit to page 2 the two match, so rebuild does not build the page a second time.
        _builtSlotId = navSlotById(_effectiveSlotId()).id;
        page = navSlotById(_builtSlotId).builder();
        break;
    case 3:
        page = ScreenRegistry::instance().create(QStringLiteral("ModulesScreen"));
        break;
    default:
        break;
    }
    return page ? page : notAvailablePage();
}

// Replaces the placeholder once; later calls return at the first check, which is what keeps a
// page's state alive between visits.
void MainNavShell::ensureBuilt(int index)
{
    if (_built.contains(index))
        return;
    _built.insert(index);
    QWidget* page = buildPage(index);
    QWidget* old = _slots[index];
    // Inserting first and removing after keeps the other indices in place. For index 1 the stack
    // goes from 0, old, 2, 3 to 0, new, old, 2, 3 and then 0, new, 2, 3. The stack does not delete
    // a removed widget, hence deleteLater.
    _pages->insertWidget(index, page);
    _pages->removeWidget(old);
    old->deleteLater();
    _slots[index] = page;
}

// A tap on the current page does nothing and emits nothing. Otherwise the page is built before
// rebuild shows it, and pageChanged goes out last, when listeners can already read the new state.
void MainNavShell::selectPage(int index)
{
    if (index < 0 || index > 3 || index == _current)
        return;
    _visited.insert(index);
    ensureBuilt(index);
    _current = index;
    rebuild();
    emit pageChanged(index);
}

void MainNavShell::pickSlot(const NavSlot& option)
{
    _storedSlotId = option.id;
    _slotPicked = true;
    // The screen is updated before saving, so the pick takes effect even if the store fails.
    rebuild();
    _savePrefs();
}

// Brings the bar and the stack in line with the state and can be called at any time after
// construction of the members, with no effect when nothing has changed.
void MainNavShell::rebuild()
{
    const NavSlot& slot = navSlotById(_effectiveSlotId());
    // Has to be read before setContent, since the bar's present label and icon are the only record
    // of what was shown last.
    const bool slotChangedNow
        = _bar->slotItem()->label() != slot.label || _bar->slotItem()->icon() != slot.icon;
    _bar->slotItem()->setContent(slot.icon, slot.label);
    // An unvisited slot page still has its placeholder and is left alone; buildPage will choose
    // the option current at the first visit.
    if (_visited.contains(2) && _builtSlotId != slot.id) {
        // The slot now stands for another screen: the old one and its state go.
        QWidget* old = _slots[2];
        _builtSlotId = slot.id;
        QWidget* page = navSlotById(slot.id).builder();
        if (!page)
            page = notAvailablePage();
        _pages->insertWidget(2, page);
        _pages->removeWidget(old);
        // Deletion waits for the event loop, so a handler of the old page that is still running
        // can finish.
        old->deleteLater();
        _slots[2] = page;
    }
    for (int i = 0; i < 4; ++i)
        _bar->itemForPage(i)->setCurrent(i == _current);
    // Must follow the swap above: removing the page on show makes the stack move to another one,
    // and this brings it back to _current.
    _pages->setCurrentIndex(_current);
    if (slotChangedNow)
        emit slotChanged(slot.id);
}

void MainNavShell::setQuickOpen(bool open)
{
    _quickOpen = open;
    _plusTurn->stop();
    // Starts from the angle on screen, so closing in the middle of the turn does not jump: at 60
    // degrees it runs from 60 back to 0.
    _plusTurn->setStartValue(_bar->plusItem()->angle());
    _plusTurn->setEndValue(open ? 135.0 : 0.0);
    // motionMs can give a duration of 0; the end angle is then set directly and no animation is
    // started.
    if (_plusTurn->duration() == 0)
        _bar->plusItem()->setAngle(open ? 135.0 : 0.0);
    else
        _plusTurn->start();
}

// Fills the sheet twice: at once from an empty usage list, and again when the usage keys arrive.
// The plus stays turned until the sheet finishes.
platform::ui::BottomSheet* MainNavShell::_openQuickActions()
{
    setQuickOpen(true);
    auto* sheet = new platform::ui::BottomSheet(window());
    sheet->setObjectName(QStringLiteral("quickActionsSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(0);
    col->addWidget(sheetHeader(
        QStringLiteral("Quick Actions"), QStringLiteral("Your most-used — adapts as you go"), content));
    auto* rows = new QWidget(content);
    rows->setObjectName(QStringLiteral("quickActionRows"));
    auto* rowsCol = new QVBoxLayout(rows);
    rowsCol->setContentsMargins(0, 4, 0, 0);
    rowsCol->setSpacing(0);
    col->addWidget(rows);
    sheet->setContent(content);

    QPointer<MainNavShell> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // Can run after the sheet has closed. rows and rowsCol are plain pointers into the sheet's
    // content, so they may be touched only after guard has been checked.
    const auto fill = [self, guard, rows, rowsCol](const QStringList& keys) {
        if (!guard || !self)
            return;
        // takeAt hands over the layout item but does not delete its widget, so both are deleted.
        // On the first fill the layout is empty and the loop does nothing.
        while (QLayoutItem* item = rowsCol->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QuickAction& action : rankActions(keys)) {
            rowsCol->addWidget(new QuickActionRow(
                action,
                [self, guard, action] {
                    // The sheet is finished before the new screen is pushed. Each pointer is
                    // checked on its own, and the screen is built only if there is still a shell
                    // to show it.
                    if (guard)
                        guard->finishWith(action.id);
                    if (self)
                        self->openScreen(action.builder());
                },
                rows));
        }
    };
    fill({});
    // fill is passed as a parameter, not captured: parameters are copied into the coroutine frame,
    // while the captures of this temporary lambda would be gone by the time co_await resumes.
    [](auto fill) -> QCoro::Task<> {
        const QStringList keys = co_await topUsageKeys();
        fill(keys);
    }(fill);

    // finished is emitted for a choice and for a dismissal alike, so the plus turns back in both
    // cases.
    connect(sheet, &QDialog::finished, this, [self] {
        if (self)
            self->setQuickOpen(false);
    });
    sheet->open();
    return sheet;
}

platform::ui::BottomSheet* MainNavShell::_showPicker()
{
    auto* sheet = new platform::ui::BottomSheet(window());
    sheet->setObjectName(QStringLiteral("slotPickerSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 16);
    col->addWidget(sheetHeader(
        QStringLiteral("Customize tab"), QStringLiteral("Hold the third tab to change it"), content));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(20, 8, 20, 0);
    grid->setSpacing(8);
    QPointer<MainNavShell> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    int i = 0;
    for (const NavSlot& option : allNavOptions()) {
        // The mark follows _storedSlotId, which is "ai" when the device holds no pick. The
        // callback keeps its own copy of the option for as long as the cell lives.
        auto* cell = new SlotCell(
            option, option.id == _storedSlotId,
            [self, guard, option] {
                if (self)
                    self->pickSlot(option);
                if (guard)
                    guard->finishWith(option.id);
            },
            content);
        // Fills rows of four from the left: the sixth option, i = 5, goes to row 1, column 1.
        grid->addWidget(cell, i / 4, i % 4);
        ++i;
    }
    col->addLayout(grid);
    sheet->setContent(content);
    sheet->open();
    return sheet;
}

void MainNavShell::openScreen(QWidget* screen)
{
    // The app:: is needed, as the plain name would find this one-argument member and hide the free
    // function.
    app::openScreen(this, screen);
}

void MainNavShell::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layoutOverlay();
}

void MainNavShell::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // A repaint is enough for the bar, since its centred geometry does not depend on the
    // direction.
    if (e->type() == QEvent::LanguageChange || e->type() == QEvent::LayoutDirectionChange)
        _bar->update();
}

// The pages take the full height and run under the bar, which is centred and narrows with the
// window once the side margins leave less than its maximum width. The banner shares its x and
// width and sits 8 px above it.
void MainNavShell::layoutOverlay()
{
    _pages->setGeometry(rect());
    const int bottom = barBottomOffset(0);
    const int w = std::min(NavBar::kMaxWidth, width() - 2 * NavBar::kSideMargin);
    const int x = (width() - w) / 2;
    const int y = height() - bottom - NavBar::kHeight;
    _bar->setGeometry(x, y, w, NavBar::kHeight);
    // The strip begins 31 px above the bar's lower edge and runs to the bottom of the shell: with
    // an offset of 10 it is 41 px high.
    const int fadeHeight = 31 + bottom;
    _fade->setGeometry(0, height() - fadeHeight, width(), fadeHeight);
    if (_banner) {
        const int h = _banner->sizeHint().height();
        _banner->setGeometry(x, y - 8 - h, w, h);
    }
}

} // namespace app

namespace app {
QUILLORA_REGISTER_SCREEN(MainNavShell)
}
