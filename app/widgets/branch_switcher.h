#pragma once

#include <QWidget>
#include <optional>

namespace platform::ui {
class BottomSheet;
class TextBlock;
} // namespace platform::ui

namespace app {

// One choice of the branch picker: the id ("" for all branches) and the name shown.
struct BranchChoice {
    QString id;
    QString name;
};
// The picker's choices: "All Branches" first, then each branch in order ("Branch" for
// a branch without a name); ids compared as text.
QList<BranchChoice> branchChoices(const class SessionView& state);
// True when the user is limited to exactly one branch (the chip is then only a label).
bool branchLocked(const SessionView& state);
// The branch a running View-As preview shows, or nullopt (no preview, or one without a
// branch).
std::optional<QString> previewedBranchName(const class ViewContext& preview);

// The chip in a dashboard header naming the selected branch (during a View-As preview,
// the previewed branch); unless the user is locked to one branch or a preview names its
// branch, a tap opens the picker sheet.
class BranchSwitcher : public QWidget {
    Q_OBJECT
public:
    explicit BranchSwitcher(QWidget* parent = nullptr);
    bool locked() const;
    bool showsArrow() const;
    QString chipText() const;
    platform::ui::TextBlock* nameText() const { return _name; }
    // Opens the picker (nothing when locked); returns the sheet.
    platform::ui::BottomSheet* _showBranchPicker();

private:
    void refresh();
    QWidget* _branchTile(const BranchChoice& choice, bool selected, bool allBranches, platform::ui::BottomSheet* sheet);
    platform::ui::TextBlock* _name;
    QWidget* _arrow;
    class QHBoxLayout* _host;
    QWidget* _chip = nullptr;
};

// The row at the top of a screen that shows one branch at a time: "Branch" and the
// branch chip, whose picker chooses the branch (so the owner on "All Branches" is not
// left at a dead end).
QWidget* screenBranchRow(QWidget* parent = nullptr);

} // namespace app
