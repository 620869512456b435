/*
 * Builds the hub's list of modules as plain widgets: workspaceModulesList puts a heading over each
 * non-empty section and gets the cards below it from workspaceModuleCard. No screen is opened
 * here; a tap only calls the function the caller passed in, and what the user may see must be
 * settled before the sections arrive.
 */
#include "app/screens/modules/workspace_module_list.h"

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/widgets/app_card.h"
#include "app/widgets/nav/shell_icon_tile.h"
#include "app/widgets/section_title.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace app {

QWidget* workspaceModuleCard(
    const ModuleEntry& entry, const OpenModule& open, const WorkspaceModulesLook& look, QWidget* parent)
{
    const colmera::Scheme& sc = colmera::scheme();
    // The icon's ground is this same tone at 12 percent, so a caller sets one colour and the two
    // stay matched.
    const QColor tone = look.tone.isValid() ? look.tone : colmera::accent;
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(new ShellIconTile(entry.icon, tone, colmera::withOpacity(tone, 0.12), look.iconSize, inner));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(styledText(app::tr(entry.title), TextStyle::of(14, QFont::DemiBold, sc.ink), inner));
    if (!entry.subtitle.isEmpty())
        texts->addWidget(
            styledText(app::tr(entry.subtitle), TextStyle::of(12, QFont::Normal, sc.mutedText), inner));
    h->addLayout(texts, 1);
    h->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, sc.mutedText, 16, inner), 0,
        Qt::AlignVCenter);
    AppCard::Options o;
    o.padding = QMargins(12, 10, 12, 10);
    // Both are captured by value because the tap comes long after this call, when the caller's
    // references may be gone.
    o.onTap = [open, entry] {
        if (open)
            open(entry);
    };
    auto* card = new AppCard(inner, o, parent);
    card->setObjectName(QStringLiteral("module_") + entry.screen);
    card->setProperty("screen", entry.screen);
    return card;
}

QWidget* workspaceModulesList(const QList<WorkspaceSection>& sections, const OpenModule& open,
    const WorkspaceModulesLook& look, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    for (const WorkspaceSection& s : sections) {
        // Without this check an empty section would leave a heading with no cards under it.
        if (s.modules.isEmpty())
            continue;
        col->addWidget(new SectionTitle(s.title, nullptr, box));
        for (const ModuleEntry& e : s.modules)
            col->addWidget(workspaceModuleCard(e, open, look, box));
        // Comes on top of the column's spacing of 8, and follows the last section too.
        col->addSpacing(look.sectionGap);
    }
    return box;
}

} // namespace app
