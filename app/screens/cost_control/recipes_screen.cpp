/*
 * Puts a floating camera button over the recipe builder and opens the invoice upload from it. The
 * button is placed at construction and again on every resize, because it stands outside the
 * layout.
 */
#include "app/screens/cost_control/recipes_screen.h"

#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/cost_control/recipe_kit.h"
#include "app/theme/palette.h"
#include "platform/ui/glyphs.h"

#include <QPointer>
#include <QPushButton>

namespace app {

RecipesScreen::RecipesScreen(QWidget* parent)
    : RecipeBuilderScreen(parent)
{
    setObjectName(QStringLiteral("RecipesScreen"));
    _upload = rcpFab(this, app::tr(QStringLiteral("Upload Invoice")));
    _upload->setObjectName(QStringLiteral("uploadInvoice"));
    _upload->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Camera, colmera::white, 18));
    QPointer<RecipesScreen> self(this);
    connect(_upload, &QPushButton::clicked, this, [self] {
        // Returning from the upload reloads nothing.
        if (self)
            openScreenNamed(self, QStringLiteral("InvoiceUploadScreen"));
    });
    // Comes after the icon is set, since placing measures the button with its label and icon.
    rcpPlaceFab(this, _upload);
}

void RecipesScreen::resizeEvent(QResizeEvent* e)
{
    RecipeBuilderScreen::resizeEvent(e);
    // Runs after the base class has handled the new size.
    rcpPlaceFab(this, _upload);
}

QUILLORA_REGISTER_SCREEN(RecipesScreen)

} // namespace app
