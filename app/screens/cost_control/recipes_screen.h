#pragma once

// The recipes screen: the recipe builder with a floating "Upload Invoice" button that
// opens the supplier invoice posting.

#include "app/screens/cost_control/recipe_builder_screen.h"

class QPushButton;

namespace app {

class RecipesScreen : public RecipeBuilderScreen {
    Q_OBJECT
public:
    explicit RecipesScreen(QWidget* parent = nullptr);
    QPushButton* uploadButton() const { return _upload; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QPushButton* _upload;
};

} // namespace app
