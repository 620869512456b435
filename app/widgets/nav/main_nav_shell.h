#pragma once

// The screen a signed-in user lives in: four pages (dashboard, activity, the
// configurable slot, modules), one shown at a time and each built on its first visit
// and kept alive, under a floating bottom bar of five items: "Dashboard", "Activity",
// the "+" quick actions, the slot and "Modules". A long press on the slot opens the
// slot picker; the pick is stored on the device in "nav_s3" and "nav_s3_set".

#include "app/widgets/nav/nav_options.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class QStackedWidget;
class QVariantAnimation;

namespace platform::ui {
class BottomSheet;
}

namespace app {

class NavBar;

class MainNavShell : public QWidget {
    Q_OBJECT
public:
    explicit MainNavShell(QWidget* parent = nullptr);
    ~MainNavShell() override;

    // The dashboard profile id of a role key, supplied by the dashboards; until one is
    // installed no profile is known and the slot shows the stored option.
    using ProfileSource = std::function<std::optional<QString>(const std::optional<QString>& roleKey)>;
    static void setProfileSource(ProfileSource source);

    // Extra space the pages leave at their end so that their last rows clear the bar.
    static constexpr int kBarClearance = 78;

    int currentPage() const { return _current; }
    const QSet<int>& visitedPages() const { return _visited; }
    // The built page at an index, or nullptr while it has not been opened.
    QWidget* builtPage(int index) const;
    QString storedSlotId() const { return _storedSlotId; }
    bool slotPicked() const { return _slotPicked; }
    bool quickActionsOpen() const { return _quickOpen; }
    QString _effectiveSlotId() const;
    NavBar* bar() const { return _bar; }

    // A tap on a bar item with a page.
    void selectPage(int index);
    // The slot picker's choice.
    void pickSlot(const NavSlot& option);

    // Opens the slot picker (returns at once); the sheet is returned for tests.
    platform::ui::BottomSheet* _showPicker();
    // Opens the quick-action sheet; it shows the fallback five at once and the ranked
    // five when the usage arrives.
    platform::ui::BottomSheet* _openQuickActions();

    // Pushes a screen over the whole shell; a null screen shows "Not available yet".
    void openScreen(QWidget* screen);

signals:
    void pageChanged(int index);
    void slotChanged(const QString& id);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void _loadPrefs();
    void _savePrefs();
    void rebuild();
    void ensureBuilt(int index);
    QWidget* buildPage(int index);
    void layoutOverlay();
    void setQuickOpen(bool open);

    QStackedWidget* _pages;
    QList<QWidget*> _slots; // the widget at each index (placeholder until built)
    QSet<int> _visited { 0 };
    QSet<int> _built;
    int _current = 0;
    QString _storedSlotId = QStringLiteral("ai");
    bool _slotPicked = false;
    bool _quickOpen = false;
    QString _builtSlotId; // the option page 2 was built for
    NavBar* _bar;
    QWidget* _fade;
    QWidget* _banner = nullptr;
    QVariantAnimation* _plusTurn;
};

} // namespace app
