/*
 * Builds a page action whose trigger runs the given callback unless it is marked busy. Nothing
 * here calls setBusy, so the owner of the refresh brackets its work with it.
 */
#include "platform/ui/refresh_action.h"

#include "platform/ui/glyphs.h"
#include "platform/ui/kit_colors.h"

#include <QWidget>

namespace platform::ui {

RefreshAction::RefreshAction(QWidget* page, std::function<void()> onRefresh)
    : QAction(page), _onRefresh(std::move(onRefresh))
{
    setShortcut(QKeySequence(Qt::Key_F5));
    setShortcutContext(Qt::WidgetWithChildrenShortcut);
    setIcon(glyphIcon(Glyph::Refresh, uiColors().ink, 20));
    setText(QStringLiteral("Refresh"));
    // The shortcut's context is the widget the action is added to; being a child of the page is
    // not enough.
    page->addAction(this);
    connect(this, &QAction::triggered, this, [this] {
        if (_busy || !_onRefresh)
            return;
        _onRefresh();
    });
}

void RefreshAction::setBusy(bool busy)
{
    _busy = busy;
    setEnabled(!busy);
}

} // namespace platform::ui
