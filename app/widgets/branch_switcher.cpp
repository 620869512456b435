/*
 * Shows the selected branch as a chip and opens a bottom sheet to pick another. The choice itself
 * lives in the shared SessionView: a tapped tile writes it there, and the chip reads it back in
 * refresh(), which runs on construction and whenever the session view or the view context reports
 * a change. A View-As preview overrides the name shown and locks the picker, as does a user
 * limited to a single branch. Locking hides the arrow and removes the tap action together.
 */
#include "app/widgets/branch_switcher.h"

#include "app/core/widgets/session_view.h"
#include "app/core/widgets/tappable.h"
#include "app/state/view_context.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {
// Stays untranslated because it is also compared: the picker passes it to selectBranch() as the
// name, and refresh() matches selectedBranchName() against it before translating for display.
const QString kAllBranches = QStringLiteral("All Branches");
constexpr int kChipNameMax = 110;
constexpr int kBranchChipRadius = 20;
constexpr int kBranchTileRadius = 12;
} // namespace

// The all-branches choice comes first and has an empty id; the picker relies on that position to
// give the first tile its own icon and translation. A branch without a name is listed as "Branch",
// so its tile is not blank.
QList<BranchChoice> branchChoices(const SessionView& state)
{
    QList<BranchChoice> out { { QString(), kAllBranches } };
    for (const BranchEntry& b : state.branches())
        out.push_back({ b.id, b.name.isEmpty() ? QStringLiteral("Branch") : b.name });
    return out;
}

// Exactly one allowed id locks the choice. An empty list does not: it leaves the picker open.
bool branchLocked(const SessionView& state)
{
    return state.allowedBranchIds().size() == 1;
}

BranchSwitcher::BranchSwitcher(QWidget* parent)
    : QWidget(parent)
{
    auto* chip = new platform::ui::Surface;
    chip->setFill(colmera::scheme().chipFill);
    chip->setBorder(colmera::scheme().chipOutline, 1);
    chip->setRadius(kBranchChipRadius);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(0);
    row->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::Pin, colmera::scheme().chipInk, 14, chip));
    row->addSpacing(4);
    TextStyle ns;
    ns.size = 12;
    ns.weight = QFont::DemiBold;
    ns.color = colmera::scheme().chipInk;
    _name = styledText(QString(), ns, chip);
    _name->setWrap(false);
    _name->setMaximumWidth(kChipNameMax);
    row->addWidget(_name);
    _arrow = new QWidget(chip);
    auto* al = new QHBoxLayout(_arrow);
    al->setContentsMargins(2, 0, 0, 0);
    al->addWidget(new platform::ui::GlyphWidget(
        platform::ui::Glyph::ChevronDown, colmera::scheme().chipInk, 16, _arrow));
    row->addWidget(_arrow);
    // Created without an action; refresh() at the end of the constructor sets one if the picker is
    // not locked. `_name`, `_arrow` and `_chip` must all exist before that call.
    _chip = new core::Tappable(chip, {}, kBranchChipRadius, false, this);
    _host = new QHBoxLayout(this);
    _host->setContentsMargins(0, 0, 0, 0);
    _host->addWidget(_chip);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&SessionView::appWords(), &SessionView::changed, this, &BranchSwitcher::refresh);
    connect(&ViewContext::instance(), &ViewContext::changed, this, &BranchSwitcher::refresh);
    refresh();
}

// Gives a name just when a preview is active and names a non-empty branch. In the other cases the
// result is empty, and callers fall back to the session's own selection and lock.
std::optional<QString> previewedBranchName(const ViewContext& preview)
{
    if (!preview.active() || !preview.branch() || preview.branch()->isEmpty())
        return std::nullopt;
    return preview.branch();
}

bool BranchSwitcher::locked() const
{
    // The previewed branch is the preview's own; the picker waits until it ends.
    return branchLocked(SessionView::appWords()) || previewedBranchName(ViewContext::instance()).has_value();
}
bool BranchSwitcher::showsArrow() const
{
    // Asks whether the arrow would show if the switcher did, so the answer is right even before
    // the switcher itself is on screen.
    return _arrow->isVisibleTo(this);
}
QString BranchSwitcher::chipText() const
{
    return _name->text();
}

void BranchSwitcher::refresh()
{
    // "All Branches" is the picker's own label, so it follows the language; branch names are data.
    // A View-As preview names the branch it previews (already translated when it is all of them).
    const std::optional<QString> previewed = previewedBranchName(ViewContext::instance());
    const QString selected = previewed ? *previewed : SessionView::appWords().selectedBranchName();
    const QString name
        = !previewed && selected == kAllBranches ? SessionView::appWords().tr(selected) : selected;
    const QFontMetrics fm(_name->textFont());
    _name->setText(name);
    // Fits the chip to its text, with one spare pixel against rounding, up to the cap: a name 80
    // pixels wide gets 81, one of 200 gets 110.
    _name->setFixedWidth(std::min(kChipNameMax, fm.horizontalAdvance(name) + 1));
    const bool isLocked = locked();
    _arrow->setVisible(!isLocked);
    // An empty function takes away the action set by an earlier refresh, which matters when a
    // preview starts while the chip is in use.
    static_cast<core::Tappable*>(_chip)->setOnTap(
        isLocked ? std::function<void()>() : [this] { _showBranchPicker(); });
}

// Checks the lock again, so a direct call cannot open the sheet either; callers have to expect
// null then. The returned sheet deletes itself on closing, so the pointer must not be kept beyond
// that.
platform::ui::BottomSheet* BranchSwitcher::_showBranchPicker()
{
    if (locked())
        return nullptr;
    auto* sheet = new platform::ui::BottomSheet(this, 0.9);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setTopRadius(20);
    sheet->setObjectName(QStringLiteral("branchPicker"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(0);
    TextStyle ts;
    ts.size = 17;
    ts.weight = QFont::Bold;
    ts.color = colmera::scheme().ink;
    col->addWidget(styledText(SessionView::appWords().tr(QStringLiteral("Select Branch")), ts, content));
    col->addSpacing(16);
    auto* list = new QWidget;
    auto* lcol = new QVBoxLayout(list);
    lcol->setContentsMargins(0, 0, 0, 0);
    lcol->setSpacing(8);
    // Compared by id, not by name, so two branches with the same name are not both marked; an
    // empty id marks the all-branches tile.
    const QString selected = SessionView::appWords().selectedBranchId();
    const auto choices = branchChoices(SessionView::appWords());
    for (int i = 0; i < choices.size(); ++i)
        lcol->addWidget(_branchTile(choices[i], choices[i].id == selected, i == 0, sheet));
    auto* scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    scroll->setStyleSheet(QStringLiteral("QScrollArea,QScrollArea>QWidget>QWidget{background:%1;}")
                              .arg(colmera::scheme().surface.name()));
    // A short list gets its full height and a long one scrolls: a 300-pixel list asks for 300, a
    // 900-pixel list for 420.
    scroll->setMinimumHeight(std::min(list->sizeHint().height(), 420));
    col->addWidget(scroll, 1);
    col->addSpacing(8);
    sheet->setContent(content);
    sheet->open();
    return sheet;
}

QWidget* BranchSwitcher::_branchTile(
    const BranchChoice& choice, bool selected, bool allBranches, platform::ui::BottomSheet* sheet)
{
    auto* box = new platform::ui::Surface;
    box->setRadius(kBranchTileRadius);
    box->setFill(selected ? colmera::scheme().accentTint : colmera::scheme().raised);
    box->setBorder(selected ? colmera::scheme().accent : QColor(Qt::transparent), 1);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(0);
    const QColor iconColor = selected ? colmera::scheme().accent : colmera::scheme().mutedText;
    row->addWidget(new platform::ui::GlyphWidget(
        allBranches ? platform::ui::Glyph::Shop : platform::ui::Glyph::City, iconColor, 20, box));
    row->addSpacing(12);
    TextStyle ns;
    ns.size = 14;
    ns.weight = QFont::DemiBold;
    ns.color = selected ? colmera::scheme().accent : colmera::scheme().ink;
    // The all-branches label is translated here, while the untranslated name in `choice` is what
    // the tap passes on.
    auto* name = styledText(allBranches ? SessionView::appWords().tr(choice.name) : choice.name, ns, box);
    name->setObjectName(QStringLiteral("branchName"));
    row->addWidget(name, 1);
    if (selected)
        row->addWidget(new platform::ui::GlyphWidget(
            platform::ui::Glyph::CheckCircle, colmera::scheme().accent, 20, box));
    // The action holds its own copy of `choice`, since the list it came from is gone once the
    // picker has been built. The sheet is told to close before the selection changes.
    auto* tap = new core::Tappable(
        box,
        [sheet, choice] {
            sheet->close();
            SessionView::appWords().selectBranch(choice.id, choice.name);
        },
        kBranchTileRadius);
    tap->setProperty("branchId", choice.id);
    tap->setProperty("selected", selected);
    return tap;
}

// Puts a translated "Branch" label beside a switcher of its own. The label is translated once,
// when the row is built, whereas the switcher keeps following later changes.
QWidget* screenBranchRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("screenBranchRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* label = styledText(SessionView::appWords().tr(QStringLiteral("Branch")),
        TextStyle::of(13, QFont::DemiBold, colmera::scheme().secondaryText), row);
    label->setWrap(false);
    h->addWidget(label, 0, Qt::AlignVCenter);
    auto* chip = new BranchSwitcher(row);
    chip->setObjectName(QStringLiteral("screenBranchSwitcher"));
    h->addWidget(chip, 0, Qt::AlignVCenter);
    // Takes up the spare width, so label and chip stay together at the leading side.
    h->addStretch(1);
    return row;
}

} // namespace app
