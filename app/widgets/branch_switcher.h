#pragma once

#include <QWidget>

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
QList<BranchChoice> branchChoices(const class KitState& state);
// True when the user is limited to exactly one branch (the chip is then only a label).
bool branchLocked(const KitState& state);

// The chip in a dashboard header naming the selected branch; unless the user is locked
// to one branch, a tap opens the picker sheet.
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

} // namespace app
